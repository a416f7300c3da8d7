// The torus knot: scaled by uScale, the tube swelling with uSwell.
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
    vNormal = mat3(gView) * aNormal;
    vViewPos = (gView * vec4(position, 1.0)).xyz;
    gl_Position = gTransformation * vec4(position, 1.0);
}
