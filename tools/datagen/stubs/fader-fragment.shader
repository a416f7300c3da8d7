// A flat cover over the whole view: uColour at strength uAmount. With
// additive blending it flashes, with alpha blending it fades to the colour.
:name "fader-fragment"
:returns void
:output vec4 GBufferTargetA
:param vec3 uColour
:param float uAmount

SHADER
{
    GBufferTargetA = vec4(uColour * max(uAmount, 0.0), clamp(uAmount, 0.0, 1.0));
}
