#version 430
layout(location = 3) uniform vec4 tint;
layout(location = 4) uniform mat4 m;
layout(binding = 3) uniform sampler2D s;
out vec4 o;
void main() { o = tint * m + texture(s, vec2(0.0)); }
