#version 460 core
#define DRAWS 128
layout(std430, binding = 0) readonly buffer DrawData { mat4 model[DRAWS]; };
layout(location = 0) in vec3 position;
uniform mat4 viewProj;

void main()
{
    gl_Position = viewProj * model[gl_DrawID] * vec4(position, 1.0);
}
