// One vertical gaussian pass over the small image in the lower-left
// gPPGaussRelativeSize of gPPGauss; the rest of the texture is black.
:name "postproc-gaussianblur-vertical"
:returns void
:input vec2 vTexCoord
:output vec4 GBufferTargetA
:global sampler2D gPPGauss
:global vec2 gPPGaussPixelSize
:global vec2 gPPGaussRelativeSize

SHADER
{
    const float weights[6] = float[](0.1834, 0.1654, 0.1213, 0.0725, 0.0352, 0.0139);
    vec2 uv = vTexCoord * gPPGaussRelativeSize;
    vec2 offset = vec2(0.0, gPPGaussPixelSize.y);
    vec3 sum = texture(gPPGauss, uv).rgb * weights[0];
    for (int i = 1; i < 6; ++i)
    {
        sum += texture(gPPGauss, uv + offset * float(i)).rgb * weights[i];
        sum += texture(gPPGauss, uv - offset * float(i)).rgb * weights[i];
    }
    GBufferTargetA = vec4(sum, 1.0);
}
