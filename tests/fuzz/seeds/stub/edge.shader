  :name "a\"b
:
:section x
:global vec2 gTime
:global float "gTime"
:param mat4 m
:returns int
:name "open\