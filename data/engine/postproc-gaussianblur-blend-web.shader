// The final picture where the scene cannot be sampled multisampled (WebGL 2,
// OpenGL ES 3.0): the same as postproc-gaussianblur-blend, reading the scene
// resolved by a blit beforehand instead of resolving it here.
:name "postproc-gaussianblur-blend-web"
:returns void
:input vec2 vTexCoord
:output vec4 GBufferTargetA
:global sampler2D gGBufferSourceA
:global sampler2D gPPGauss
:global vec2 gPPGaussRelativeSize

SHADER
{
    vec3 sharp = max(texelFetch(gGBufferSourceA, ivec2(gl_FragCoord.xy), 0).rgb, vec3(0.0));

    vec3 glow = texture(gPPGauss, vTexCoord * gPPGaussRelativeSize).rgb;
    vec3 color = sharp + glow * 0.85;

    // shoulder: identity below 0.8, approaching 1.0 above
    vec3 over = max(color - 0.8, vec3(0.0));
    color = min(color, vec3(0.8)) + 0.2 * (1.0 - exp(-over * 5.0));

    vec2 centred = vTexCoord - 0.5;
    color *= 1.0 - 0.35 * dot(centred, centred);
    GBufferTargetA = vec4(color, 1.0);
}
