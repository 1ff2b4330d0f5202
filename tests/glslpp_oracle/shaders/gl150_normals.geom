#version 150 core
// Draws each vertex normal as a short line.
#define NORMAL_LENGTH 0.2
#define EMIT(p) gl_Position = (p); EmitVertex()

layout(triangles) in;
layout(line_strip, max_vertices = 6) out;

in vec3 vNormal[];
uniform mat4 projection;

void main()
{
    for (int i = 0; i < gl_in.length(); i++) {
        EMIT(projection * gl_in[i].gl_Position);
        EMIT(projection * (gl_in[i].gl_Position + vec4(vNormal[i] * NORMAL_LENGTH, 0.0)));
        EndPrimitive();
    }
}
