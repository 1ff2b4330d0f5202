#version 430
// Fourteen inputs, the block and two members of its own: seventeen entries
// of a sixteen-entry input map.
layout(points) in;
layout(points, max_vertices = 1) out;
in float v0[];
in float v1[];
in float v2[];
in float v3[];
in float v4[];
in float v5[];
in float v6[];
in float v7[];
in float v8[];
in float v9[];
in float v10[];
in float v11[];
in float v12[];
in float v13[];
out vec4 r;
void main() {
  r = vec4(v0[0] + v1[0] + v2[0] + v3[0] + v4[0] + v5[0] + v6[0] + v7[0] + v8[0] + v9[0] + v10[0] + v11[0] + v12[0] + v13[0], gl_in[0].gl_PointSize, gl_in[0].gl_ClipDistance[0], 0.0);
  gl_Position = gl_in[0].gl_Position;
  EmitVertex();
}
