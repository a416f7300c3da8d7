// The kick drum as a value: 1 on each beat of the music (which starts at demo
// time 10 s, 130.3 BPM), decaying within the beat, scaled by uAmount.
:name "kick-envelope"
:returns float
:param float uTime
:param float uAmount

SHADER
{
    float beat = (uTime - 10.0) / 0.460625;
    if (beat < 0.0)
        return 0.0;
    return uAmount * exp(-fract(beat) * 5.0);
}
