#version 400
layout(vertices = 4) out;
patch out Edge { vec4 weights; } edge;
out Vertex { vec4 p; } vertices[];
void main() { edge.weights = vec4(1.0); vertices[gl_InvocationID].p = vec4(0.0); gl_TessLevelOuter[0] = 1.0; }
