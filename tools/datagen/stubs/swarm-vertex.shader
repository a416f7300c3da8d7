// Small boxes on a helix around the drawable's origin, one per instance,
// each tumbling on its own axis. uShape: x radius, y helix height, z box size,
// w turns of the helix. uCount is the drawable's instance count.
// The engine's matrices reach GLSL transposed, so vectors multiply from the left.
:name "swarm-vertex"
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
:param vec4 uShape
:param float uCount
:param float uSpin
:param float uKick

mat3 SwarmTumble(vec3 axis, float angle)
{
    float c = cos(angle), s = sin(angle), k = 1.0 - c;
    return mat3(c + axis.x * axis.x * k, axis.y * axis.x * k + axis.z * s, axis.z * axis.x * k - axis.y * s,
                axis.x * axis.y * k - axis.z * s, c + axis.y * axis.y * k, axis.z * axis.y * k + axis.x * s,
                axis.x * axis.z * k + axis.y * s, axis.y * axis.z * k - axis.x * s, c + axis.z * axis.z * k);
}

SHADER
{
    int id = gl_InstanceID;
    vec4 random = texelFetch(uRandom, ivec2(id % 32, id / 32), 0);
    float along = (float(id) + 0.5) / max(uCount, 1.0);
    float angle = along * 6.2831853 * uShape.w + uSpin * (0.8 + 0.4 * random.w);
    float radius = uShape.x * (0.92 + 0.16 * random.x);
    vec3 centre = vec3(cos(angle) * radius, (along - 0.5) * uShape.y + (random.y - 0.5) * 0.3, sin(angle) * radius);
    float size = uShape.z * (0.6 + 0.8 * random.z) * (1.0 + 0.35 * uKick);
    vec3 axis = normalize(random.xyz - 0.5 + vec3(0.0, 0.01, 0.0));
    vec3 world = centre + SwarmTumble(axis, uSpin * 2.0 + random.w * 6.2831853) * (aPosition * size);

    vBox = vec3(aPosition.x, aPosition.y + 0.5, aPosition.z);
    vHeight = 1.0;
    vGrown = 1.0;
    vSeed = random.w;
    vWorld = world;
    vViewPos = (vec4(world, 1.0) * gView).xyz;
    gl_Position = vec4(world, 1.0) * gTransformation;
}
