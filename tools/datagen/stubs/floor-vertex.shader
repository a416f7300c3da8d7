// The ground plane; texture coordinates are world units in x and z.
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
    vViewPos = (gView * vec4(aPosition, 1.0)).xyz;
    gl_Position = gTransformation * vec4(aPosition, 1.0);
}
