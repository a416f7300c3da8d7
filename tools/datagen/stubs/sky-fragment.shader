// Gradient sky from the scene palette, a glowing horizon band and a sparse
// star field. uSky: x horizon and y zenith palette positions, z star
// brightness, w overall brightness.
:name "sky-fragment"
:returns void
:input vec3 vDirection
:output vec4 GBufferTargetA
:param sampler2D uPalette
:param vec4 uSky
:param float uGlow

float SkyHash(vec3 cell)
{
    return fract(sin(dot(cell, vec3(12.9898, 78.233, 37.719))) * 43758.5453);
}

SHADER
{
    vec3 d = normalize(vDirection);
    float h = d.y;
    float t = mix(uSky.x, uSky.y, smoothstep(-0.05, 0.7, h));
    vec3 color = texture(uPalette, vec2(t, 0.5)).rgb * uSky.w;
    vec3 band = texture(uPalette, vec2(uSky.x + 0.3, 0.5)).rgb;
    color += band * exp(-abs(h - 0.02) * 14.0) * (0.12 + 0.3 * uGlow);
    float star = SkyHash(floor(d * 160.0));
    color += vec3(smoothstep(0.996, 1.0, star) * 3.0) * uSky.z * smoothstep(0.02, 0.35, h);
    GBufferTargetA = vec4(color, 1.0);
}
