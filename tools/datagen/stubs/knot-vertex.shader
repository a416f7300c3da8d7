// The torus knot: scaled by uScale, the tube swelling with uSwell.
// The engine's matrices reach GLSL transposed, so vectors multiply from the left.
:name "knot-vertex"
:returns void
:input vec3 aPosition
:input vec2 aTexCoord
:input vec3 aNormal
:global mat4 gView
:global mat4 gTransformation
:output vec3 vViewPos
:output vec3 vNormal
:output vec2 vSurface
:param float uScale
:param float uSwell

SHADER
{
    vec3 position = (aPosition + aNormal * uSwell) * uScale;
    vSurface = aTexCoord;
    vNormal = aNormal * mat3(gView);
    vViewPos = (vec4(position, 1.0) * gView).xyz;
    gl_Position = vec4(position, 1.0) * gTransformation;
}
