// Lit knot surface with bands of light running along the tube. The hot
// palette takes over along the tube as uHeat goes from 0 to 1, behind a
// burning front; the bands flash on uPulse. uLook: x band count, y band speed, z band strength,
// w body palette position.
:name "knot-fragment"
:returns void
:input vec3 vViewPos
:input vec3 vNormal
:input vec2 vSurface
:output vec4 GBufferTargetA
:param sampler2D uCold
:param sampler2D uHot
:param vec4 uLook
:param float uHeat
:param float uPulse
:param float uTime

// The colour at a palette position, between the cold and the hot palette.
#define KnotColour(position) mix(texture(uCold, vec2(position, 0.5)).rgb, texture(uHot, vec2(position, 0.5)).rgb, heat)

SHADER
{
    float reach = uHeat * 1.25 - 0.1;
    float heat = smoothstep(vSurface.x - 0.1, vSurface.x + 0.02, reach);
    float front = exp(-abs(reach - vSurface.x + 0.04) * 60.0) * step(0.001, uHeat) * step(uHeat, 0.999);
    vec3 n = normalize(vNormal);
    vec3 v = normalize(-vViewPos);
    vec3 light = normalize(vec3(0.5, 0.75, 0.45));
    float diffuse = max(dot(n, light), 0.0);
    float specular = pow(max(dot(reflect(-light, n), v), 0.0), 28.0);
    float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0);

    float band = fract(vSurface.x * uLook.x - uTime * uLook.y);
    float stripe = smoothstep(0.0, 0.05, band) * smoothstep(0.35, 0.1, band);
    float ring = smoothstep(0.42, 0.5, abs(fract(vSurface.y * 2.0) - 0.5));

    vec3 body = KnotColour(uLook.w) * (0.2 + 0.8 * diffuse) + vec3(specular) * 0.5;
    vec3 glow = KnotColour(0.82) * (stripe * uLook.z * (0.6 + 1.6 * uPulse) + ring * 0.25);
    vec3 color = body + glow + KnotColour(0.6) * rim * 0.7 + texture(uHot, vec2(0.9, 0.5)).rgb * front * 1.5;

    float fog = exp(-max(-vViewPos.z - 10.0, 0.0) * 0.03);
    GBufferTargetA = vec4(mix(KnotColour(0.06), color, fog), 1.0);
}
#undef KnotColour
