// The finale's core: a hot centre facing the eye, cooler towards the edge,
// cells of the noise texture crawling over it, flaring on the kick and flash.
:name "core-fragment"
:returns void
:input vec3 vViewPos
:input vec3 vNormal
:input vec3 vLocal
:output vec4 GBufferTargetA
:param sampler2D uPalette
:param sampler2D uNoise
:param float uKick
:param float uFlash
:param float uTime

SHADER
{
    vec3 n = normalize(vNormal);
    vec3 v = normalize(-vViewPos);
    float facing = max(dot(n, v), 0.0);
    vec2 around = vec2(atan(vLocal.z, vLocal.x) / 6.2831853 + uTime * 0.03, vLocal.y * 0.5 + 0.5);
    float cells = texture(uNoise, around * vec2(2.0, 1.0)).g;
    float veins = 1.0 - smoothstep(0.05, 0.18, cells);
    float heat = 0.35 + 0.35 * facing + 0.25 * veins + 0.25 * uKick;
    vec3 color = texture(uPalette, vec2(clamp(heat, 0.0, 1.0), 0.5)).rgb * (0.6 + 0.4 * facing);
    color += texture(uPalette, vec2(0.98, 0.5)).rgb * uFlash;
    GBufferTargetA = vec4(color, 1.0);
}
