// Flat-shaded boxes with glowing edges, half lit while a box is still flat.
// Faces below the liquid level uLevel glow with the liquid's colour; uPulse
// brightens the edges on the beat.
// uLook: x body palette position, y edge strength, z liquid palette
// position; uEdge: the edges' palette position.
:name "facet-fragment"
:returns void
:input vec3 vViewPos
:input vec3 vWorld
:input vec3 vBox
:input float vHeight
:input float vGrown
:input float vSeed
:output vec4 GBufferTargetA
:param sampler2D uPalette
:param vec3 uLook
:param float uEdge
:param float uLevel
:param float uPulse

SHADER
{
    vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
    vec3 light = normalize(vec3(0.45, 0.8, 0.35));
    float diffuse = max(dot(n, light), 0.0);
    vec3 body = texture(uPalette, vec2(uLook.x + 0.08 * vSeed, 0.5)).rgb;
    vec3 color = body * (0.3 + 0.7 * diffuse);

    float dx = 0.5 - abs(vBox.x);
    float dz = 0.5 - abs(vBox.z);
    float dy = min(vBox.y, vHeight - vBox.y);
    float middle = dx + dy + dz - min(dx, min(dy, dz)) - max(dx, max(dy, dz));
    float width = fwidth(middle) * 1.2 + 0.02;
    float edge = 1.0 - smoothstep(width, width * 2.0, middle);

    float below = smoothstep(0.04, -0.04, vWorld.y - uLevel) * vGrown;
    vec3 liquid = texture(uPalette, vec2(uLook.z + 0.1 * vSeed, 0.5)).rgb;
    color = mix(color, liquid * (0.55 + 0.45 * max(n.y, 0.0)), below);
    vec3 edgeColor = texture(uPalette, vec2(uEdge, 0.5)).rgb;
    color += edge * edgeColor * uLook.y * (0.5 + 0.5 * vGrown + uPulse);

    float fog = exp(-max(-vViewPos.z - 10.0, 0.0) * 0.035);
    vec3 fogColor = texture(uPalette, vec2(0.08, 0.5)).rgb * 0.8;
    GBufferTargetA = vec4(mix(fogColor, color, fog), 1.0);
}
