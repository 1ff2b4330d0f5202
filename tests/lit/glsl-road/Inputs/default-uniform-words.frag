#version 430
uniform vec2 b;
uniform vec2 c;
uniform float g;
uniform vec4 unread;
layout(location = 3) uniform vec4 la;
layout(location = 0) uniform float lb[3];
out vec4 o;
void main() { o = vec4(b.y, c.x, c.y, g) + la + vec4(lb[2]); }
