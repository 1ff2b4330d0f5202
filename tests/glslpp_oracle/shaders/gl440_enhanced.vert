#version 440 core
#define SET(n) layout(binding = n)
SET(0) uniform Frame { layout(offset = 0) mat4 viewProj; layout(offset = 64) vec4 time; };
layout(location = 0, component = 0) in vec3 position;

void main()
{
    gl_Position = viewProj * vec4(position, 1.0);
}
