:name "Transform"
:input vec3 aPosition
:global mat4 gView
:global mat4 gProjection
//! comment
SHADER {
  gl_Position = gProjection * gView * vec4(aPosition, 1.0);
}