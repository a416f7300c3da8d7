// Sky dome around the eye: only the camera's rotation applies, and the dome
// sits just inside the far plane so everything else draws over it.
// The engine's matrices reach GLSL transposed, so vectors multiply from the left.
:name "sky-vertex"
:returns void
:input vec3 aPosition
:global mat4 gView
:global mat4 gProjection
:output vec3 vDirection

SHADER
{
    vDirection = aPosition;
    vec4 clip = vec4(aPosition * 100.0 * mat3(gView), 1.0) * gProjection;
    gl_Position = vec4(clip.xy, clip.w * 0.9999, clip.w);
}
