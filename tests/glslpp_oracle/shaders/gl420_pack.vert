#version 420 core
// Binding points in the shader, continuation inside a directive and an identifier.
#define BIND(n) layout(binding = n)
#define MATRIX_BLOCK(name, count) \
    BIND(0) uniform name { \
        mat4 matrices[count]; \
    }

MATRIX_BLOCK(Transforms, 4);

layout(location = 0) in vec3 pos\
ition;
out gl_PerVertex { vec4 gl_Position; };

void main()
{
    const float weights[] = { 0.25, 0.25, 0.5 };
    gl_Position = matrices[0] * vec4(position * weights[2], 1.0);
}
