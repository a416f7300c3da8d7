// Sky dome around the eye: only the camera's rotation applies, and the dome
// sits just inside the far plane so everything else draws over it.
:name "sky-vertex"
:returns void
:input vec3 aPosition
:global mat4 gView
:global mat4 gProjection
:output vec3 vDirection

SHADER
{
    vDirection = aPosition;
    vec4 clip = gProjection * vec4(mat3(gView) * aPosition * 100.0, 1.0);
    gl_Position = vec4(clip.xy, clip.w * 0.9999, clip.w);
}
