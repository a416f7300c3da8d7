// The ground plane; texture coordinates are world units in x and z.
// The engine's matrices reach GLSL transposed, so vectors multiply from the left.
:name "floor-vertex"
:returns void
:input vec3 aPosition
:input vec2 aTexCoord
:global mat4 gView
:global mat4 gTransformation
:output vec3 vViewPos
:output vec2 vGround

SHADER
{
    vGround = aTexCoord;
    vViewPos = (vec4(aPosition, 1.0) * gView).xyz;
    gl_Position = vec4(aPosition, 1.0) * gTransformation;
}
