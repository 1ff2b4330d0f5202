#version 450
// A fragment stage that reads the whole vec4 at location 1.
layout(location = 1) in vec4 tint;
layout(location = 0) out vec4 color;
void main() { color = tint; }
