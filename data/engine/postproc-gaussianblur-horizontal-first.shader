// First blur pass: keeps only the bright parts of the downsampled scene
// (a soft knee above a luminance threshold), blurred horizontally.
// The image sits in the lower-left gPPGaussRelativeSize of gPPGauss.
:name "postproc-gaussianblur-horizontal-first"
:returns void
:input vec2 vTexCoord
:output vec4 GBufferTargetA
:global sampler2D gPPGauss
:global vec2 gPPGaussPixelSize
:global vec2 gPPGaussRelativeSize

vec3 BrightPart(vec3 color)
{
    float luminance = dot(color, vec3(0.2126, 0.7152, 0.0722));
    float knee = smoothstep(0.45, 0.95, luminance);
    return max(color, vec3(0.0)) * knee;
}

SHADER
{
    // sigma 2.2 texels of the small image; twenty passes widen it to about 7
    const float weights[6] = float[](0.1834, 0.1654, 0.1213, 0.0725, 0.0352, 0.0139);
    vec2 uv = vTexCoord * gPPGaussRelativeSize;
    vec2 stepX = vec2(gPPGaussPixelSize.x, 0.0);
    vec3 sum = BrightPart(texture(gPPGauss, uv).rgb) * weights[0];
    for (int i = 1; i < 6; ++i)
    {
        sum += BrightPart(texture(gPPGauss, uv + stepX * float(i)).rgb) * weights[i];
        sum += BrightPart(texture(gPPGauss, uv - stepX * float(i)).rgb) * weights[i];
    }
    GBufferTargetA = vec4(sum, 1.0);
}
