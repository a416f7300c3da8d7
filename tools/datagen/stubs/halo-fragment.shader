// An additive atmosphere: only the grazing edge of the shell shows.
// uHalo: x palette position, y strength, z edge sharpness.
:name "halo-fragment"
:returns void
:input vec3 vViewPos
:input vec3 vNormal
:output vec4 GBufferTargetA
:param sampler2D uPalette
:param vec3 uHalo
:param float uPulse

SHADER
{
    vec3 n = normalize(vNormal);
    vec3 v = normalize(-vViewPos);
    float facing = abs(dot(n, v));
    float glow = pow(facing, uHalo.z) * (1.0 - facing) * 4.0;
    vec3 color = texture(uPalette, vec2(uHalo.x, 0.5)).rgb * glow * uHalo.y * (1.0 + uPulse);
    GBufferTargetA = vec4(color, 1.0);
}
