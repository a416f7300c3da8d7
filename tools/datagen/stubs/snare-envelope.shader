// The snare on beats two and four, decaying over half a beat, scaled by uAmount.
:name "snare-envelope"
:returns float
:param float uTime
:param float uAmount

SHADER
{
    float beat = (uTime - 10.0) / 0.460625 - 1.0;
    if (beat < 0.0)
        return 0.0;
    float phase = fract(beat * 0.5) * 2.0;
    return uAmount * exp(-phase * 7.0);
}
