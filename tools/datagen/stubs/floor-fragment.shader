// Dark floor with anti-aliased grid lines. Lines light up inside the radius
// uReach and along a ring that runs outwards on every kick. uLook: x grid
// spacing, y line brightness, z fog density, w palette position of the lines.
:name "floor-fragment"
:returns void
:input vec3 vViewPos
:input vec2 vGround
:output vec4 GBufferTargetA
:param sampler2D uPalette
:param sampler2D uNoise
:param vec4 uLook
:param float uReach
:param float uKick
:param float uTime

SHADER
{
    vec2 cell = vGround / uLook.x;
    vec2 width = fwidth(cell);
    vec2 distance = abs(fract(cell - 0.5) - 0.5) / max(width, vec2(1e-4));
    float line = 1.0 - min(min(distance.x, distance.y) / 1.2, 1.0);
    line *= 1.0 - smoothstep(0.15, 0.6, max(width.x, width.y));

    float radius = length(vGround);
    float lit = smoothstep(uReach, uReach - 4.0, radius);
    float beat = max(uTime - 10.0, 0.0) / 0.460625;
    float ring = exp(-abs(radius - fract(beat) * 26.0) * 0.8) * uKick;

    float grain = texture(uNoise, vGround * 0.05).r;
    vec3 floorColor = texture(uPalette, vec2(0.04 + 0.05 * grain, 0.5)).rgb * 0.6;
    vec3 lineColor = texture(uPalette, vec2(uLook.w, 0.5)).rgb;
    vec3 color = floorColor + lineColor * line * uLook.y * (0.15 + 0.85 * lit + 1.5 * ring);
    color += lineColor * ring * 0.05;

    float fog = exp(-max(-vViewPos.z - 6.0, 0.0) * uLook.z);
    vec3 fogColor = texture(uPalette, vec2(0.08, 0.5)).rgb * 0.8;
    GBufferTargetA = vec4(mix(fogColor, color, fog), 1.0);
}
