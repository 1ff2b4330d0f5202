#version 430
layout(triangles) in;
layout(points, max_vertices = 1) out;
in float u[];
in vec4 v[];
layout(location = 1) in vec2 w[];
in GB { float g; vec2 h; } gb[];
void main() { gl_Position = v[0] + vec4(u[1], w[2].x, gb[0].g, gb[1].h.y); EmitVertex(); }
