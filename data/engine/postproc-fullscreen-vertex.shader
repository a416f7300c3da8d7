// The full-screen quad of post-processing: positions are already in clip
// space, texture coordinates run 0..1 across the viewport.
:name "postproc-fullscreen-vertex"
:returns void
:input vec3 aPosition
:input vec2 aTexCoord
:output vec2 vTexCoord

SHADER
{
    vTexCoord = aTexCoord;
    gl_Position = vec4(aPosition, 1.0);
}
