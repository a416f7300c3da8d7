// A sphere that breathes: radius uShape.x, a travelling wobble of amplitude
// uShape.y and frequency uShape.z, swelling by uShape.w on the kick.
// The engine's matrices reach GLSL transposed, so vectors multiply from the left.
:name "blob-vertex"
:returns void
:input vec3 aPosition
:input vec3 aNormal
:global mat4 gView
:global mat4 gTransformation
:output vec3 vViewPos
:output vec3 vNormal
:output vec3 vLocal
:param vec4 uShape
:param float uKick
:param float uTime

SHADER
{
    float wobble = sin(dot(aPosition, vec3(3.1, 4.7, 2.3)) * uShape.z + uTime * 2.7)
                 * sin(dot(aPosition, vec3(-2.2, 1.3, 4.1)) * uShape.z - uTime * 1.9);
    float radius = uShape.x * (1.0 + uShape.y * wobble + uShape.w * uKick);
    vec3 position = aPosition * radius;
    vLocal = aPosition;
    vNormal = aNormal * mat3(gView);
    vViewPos = (vec4(position, 1.0) * gView).xyz;
    gl_Position = vec4(position, 1.0) * gTransformation;
}
