// The final picture: the multisampled scene resolved here (the device may
// have fewer than eight samples, so ask the texture), its highlights rolled
// off, plus the glow, with a soft shoulder instead of a hard clip and a
// gentle vignette.
:name "postproc-gaussianblur-blend"
:returns void
:input vec2 vTexCoord
:output vec4 GBufferTargetA
:global sampler2DMS gGBufferSourceA
:global sampler2D gPPGauss
:global vec2 gPPGaussRelativeSize

// The scene is floating point and its hottest parts run far above 1: roll
// the brightest channel off above a knee (slope 1 there, approaching 1 only
// slowly, so 2 and 5 still differ) and scale the others with it, so a
// highlight keeps its hue and its shape instead of clipping to a flat blob.
vec3 ToneCurve(vec3 color)
{
    const float knee = 0.6;
    float peak = max(color.r, max(color.g, color.b));
    if (peak <= knee)
        return color;
    float over = (peak - knee) / (1.0 - knee);
    return color * ((knee + (1.0 - knee) * over / (1.0 + over)) / peak);
}

SHADER
{
    ivec2 texel = ivec2(gl_FragCoord.xy);
    int samples = textureSamples(gGBufferSourceA);
    vec3 sharp = vec3(0.0);
    for (int i = 0; i < samples; ++i)
        sharp += max(texelFetch(gGBufferSourceA, texel, i).rgb, vec3(0.0));
    sharp /= float(max(samples, 1));

    vec3 glow = texture(gPPGauss, vTexCoord * gPPGaussRelativeSize).rgb;
    sharp = ToneCurve(sharp);
    vec3 color = sharp + glow * 0.85;

    // shoulder for the sum: identity below 0.8, approaching 1.0 above, slowly
    // enough that a glowing highlight still shades instead of clipping
    vec3 over = max(color - 0.8, vec3(0.0)) * 5.0;
    color = min(color, vec3(0.8)) + 0.2 * over / (1.0 + over);

    vec2 centred = vTexCoord - 0.5;
    color *= 1.0 - 0.35 * dot(centred, centred);
    GBufferTargetA = vec4(color, 1.0);
}
