#version 400
layout(triangles, invocations = 4) in;
layout(points, max_vertices = 8) out;
layout(stream = 1) out vec4 second;
out vec4 first;
void main() { first = vec4(gl_InvocationID); EmitStreamVertex(0); second = first; EmitStreamVertex(1); }
