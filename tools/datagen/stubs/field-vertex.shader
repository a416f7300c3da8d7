// A 24 x 24 field of boxes, one instance each. A front runs outwards from the
// centre as uFill goes from 0 to 1; boxes behind it grow to their height.
// The engine's matrices reach GLSL transposed, so vectors multiply from the left.
:name "field-vertex"
:returns void
:input vec3 aPosition
:global mat4 gView
:global mat4 gTransformation
:output vec3 vViewPos
:output vec3 vWorld
:output vec3 vBox
:output float vHeight
:output float vGrown
:output float vSeed
:param sampler2D uRandom
:param float uFill

SHADER
{
    int id = gl_InstanceID;
    vec4 random = texelFetch(uRandom, ivec2(id % 32, id / 32), 0);
    vec2 cell = vec2(float(id % 24), float(id / 24)) - 11.5;
    float distance = length(cell);
    float front = uFill * 20.0;
    float grown = smoothstep(front, front - 4.0, distance);
    float skyline = 1.0 - smoothstep(3.0, 12.0, distance);
    float height = 0.12 + grown * (0.3 + 3.4 * random.x * random.x * skyline + 0.6 * random.y);
    float keep = step(2.6, distance);

    vec3 box = vec3(aPosition.x, (aPosition.y + 0.5) * height, aPosition.z);
    vec3 world = vec3(cell.x * 1.3, 0.0, cell.y * 1.3) + box * keep;
    vBox = box;
    vHeight = height;
    vGrown = grown;
    vSeed = random.z;
    vWorld = world;
    vViewPos = (vec4(world, 1.0) * gView).xyz;
    gl_Position = vec4(world, 1.0) * gTransformation;
}
