#version 140
#extension GL_ARB_explicit_attrib_location : require
// Camera and object data in uniform blocks.
#define MAX_INSTANCES 16

uniform Camera {
    mat4 view;
    mat4 projection;
    vec4 eye; // xyz: position
};

uniform Objects {
    mat4 model[MAX_INSTANCES];
};

layout(location = 0) in vec3 position;
out vec3 worldPos;

void main()
{
    vec4 world = model[gl_InstanceID % MAX_INSTANCES] * vec4(position, 1.0);
    worldPos = world.xyz;
    gl_Position = projection * view * world;
}
