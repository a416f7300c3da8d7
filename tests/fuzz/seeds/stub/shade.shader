:name "Shade"
:returns vec4
:param float brightness min 0 max 1
:param sampler2D diffuse
:global float gTime
:global sampler2DMS gDepthBufferSource
:input vec2 vTexCoord
:output vec4 GBufferTargetA
SHADER { return texture(diffuse, vTexCoord) * brightness; }
