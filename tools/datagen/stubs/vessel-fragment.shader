// A dark glass sphere filling with light: below the level (uFill 0..1 of the
// height) it glows, the surface line burns brightest, the glass above keeps
// only a rim.
:name "vessel-fragment"
:returns void
:input vec3 vViewPos
:input vec3 vNormal
:input vec3 vLocal
:output vec4 GBufferTargetA
:param sampler2D uPalette
:param float uFill
:param float uTime

SHADER
{
    vec3 n = normalize(vNormal);
    vec3 v = normalize(-vViewPos);
    float facing = abs(dot(n, v));
    float rim = pow(1.0 - facing, 3.0);
    float wave = 0.025 * sin(vLocal.x * 9.0 + uTime * 2.1) + 0.025 * sin(vLocal.z * 7.0 - uTime * 1.7);
    float level = uFill * 2.1 - 1.05 + wave;
    float depth = level - vLocal.y;
    float inside = smoothstep(-0.015, 0.015, depth);

    vec3 glass = texture(uPalette, vec2(0.45, 0.5)).rgb * (0.16 + 1.4 * rim);
    vec3 liquid = texture(uPalette, vec2(0.62 + 0.25 * exp(-depth * 2.0), 0.5)).rgb;
    liquid *= gl_FrontFacing ? 0.8 + 0.6 * rim : 0.55;
    float surface = exp(-abs(depth) * 45.0);
    vec3 color = mix(glass, liquid, inside) + surface * texture(uPalette, vec2(0.95, 0.5)).rgb * 0.6;
    GBufferTargetA = vec4(color, 1.0);
}
