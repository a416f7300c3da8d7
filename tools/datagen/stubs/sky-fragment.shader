// Gradient sky from the scene palette, a glowing horizon band and a sparse
// star field. uSky: x horizon and y zenith palette positions, z star
// brightness, w overall brightness. uBeat (the kick, 0 in silence) makes
// some of the stars flare a little on each beat.
:name "sky-fragment"
:returns void
:input vec3 vDirection
:output vec4 GBufferTargetA
:param sampler2D uPalette
:param vec4 uSky
:param float uGlow
:param float uBeat

float SkyHash(vec3 cell)
{
    return fract(sin(dot(cell, vec3(12.9898, 78.233, 37.719))) * 43758.5453);
}

// One star per chosen cell of a grid around the eye, as a soft round point.
// Its centre is moved onto the sky sphere and kept well inside the cell, so
// no cell border cuts the point square. Below a pixel's footprint the point
// widens and dims instead of flickering.
float SkyStar(vec3 d, float beat)
{
    const float cells = 90.0;
    vec3 q = d * cells;
    vec3 cell = floor(q);
    if (SkyHash(cell) < 0.975)
        return 0.0;
    vec3 jitter = vec3(SkyHash(cell + 1.7), SkyHash(cell + 3.1), SkyHash(cell + 5.3)) - 0.5;
    vec3 centre = normalize(cell + 0.5 + jitter * 0.3) * cells;
    vec3 inside = centre - cell;
    if (min(inside.x, min(inside.y, inside.z)) < 0.3 || max(inside.x, max(inside.y, inside.z)) > 0.7)
        return 0.0;
    float kind = SkyHash(cell + 7.9);
    float size = 0.07 + 0.05 * kind;
    float pixel = length(fwidth(q)) * 0.5;
    float sigma = max(size, pixel * 0.7);
    float r = length(q - centre) / sigma;
    float twinkle = 1.0 + 0.9 * beat * step(0.5, SkyHash(cell + 9.4));
    return exp(-0.5 * r * r) * (size * size) / (sigma * sigma) * (0.35 + 0.65 * kind) * twinkle;
}

SHADER
{
    vec3 d = normalize(vDirection);
    float h = d.y;
    float t = mix(uSky.x, uSky.y, smoothstep(-0.05, 0.7, h));
    vec3 color = texture(uPalette, vec2(t, 0.5)).rgb * uSky.w;
    vec3 band = texture(uPalette, vec2(uSky.x + 0.3, 0.5)).rgb;
    color += band * exp(-abs(h - 0.02) * 14.0) * (0.12 + 0.3 * uGlow);
    float star = SkyStar(d, uBeat);
    vec3 starColor = mix(vec3(1.0), normalize(band + 0.001) * 1.7, 0.25);
    color += starColor * star * 2.6 * uSky.z * smoothstep(0.02, 0.35, h);
    GBufferTargetA = vec4(color, 1.0);
}
