// The final picture: the multisampled scene resolved here (the device may
// have fewer than eight samples, so ask the texture), plus the glow, with a
// soft shoulder instead of a hard clip and a gentle vignette.
:name "postproc-gaussianblur-blend"
:returns void
:input vec2 vTexCoord
:output vec4 GBufferTargetA
:global sampler2DMS gGBufferSourceA
:global sampler2D gPPGauss
:global vec2 gPPGaussRelativeSize

SHADER
{
    ivec2 texel = ivec2(gl_FragCoord.xy);
    int samples = textureSamples(gGBufferSourceA);
    vec3 sharp = vec3(0.0);
    for (int i = 0; i < samples; ++i)
        sharp += max(texelFetch(gGBufferSourceA, texel, i).rgb, vec3(0.0));
    sharp /= float(max(samples, 1));

    vec3 glow = texture(gPPGauss, vTexCoord * gPPGaussRelativeSize).rgb;
    vec3 color = sharp + glow * 0.85;

    // shoulder: identity below 0.8, approaching 1.0 above
    vec3 over = max(color - 0.8, vec3(0.0));
    color = min(color, vec3(0.8)) + 0.2 * (1.0 - exp(-over * 5.0));

    vec2 centred = vTexCoord - 0.5;
    color *= 1.0 - 0.35 * dot(centred, centred);
    GBufferTargetA = vec4(color, 1.0);
}
