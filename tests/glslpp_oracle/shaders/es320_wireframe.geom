#version 320 es
// Wireframe overlay: each triangle is emitted with the distance of every
// corner to the opposite edge, in window space.
precision highp float;
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;

in gl_PerVertex {
  highp vec4 gl_Position;
} gl_in[];

out gl_PerVertex {
  highp vec4 gl_Position;
};

layout(location = 0) in vec3 vNormal[];
layout(location = 0) out vec3 gNormal;
layout(location = 1) out vec3 gEdgeDistance;

uniform vec2 viewport;

vec2 toWindow(vec4 p) { return viewport * (p.xy / p.w); }

void main() {
  vec2 p0 = toWindow(gl_in[0].gl_Position);
  vec2 p1 = toWindow(gl_in[1].gl_Position);
  vec2 p2 = toWindow(gl_in[2].gl_Position);
  float a = length(p1 - p2);
  float b = length(p2 - p0);
  float c = length(p1 - p0);
  float alpha = acos((b * b + c * c - a * a) / (2.0 * b * c));
  float beta = acos((a * a + c * c - b * b) / (2.0 * a * c));
  float ha = abs(c * sin(beta));
  float hb = abs(c * sin(alpha));
  float hc = abs(b * sin(alpha));
  vec3 heights[3] = vec3[3](vec3(ha, 0.0, 0.0), vec3(0.0, hb, 0.0), vec3(0.0, 0.0, hc));
  for (int i = 0; i < 3; ++i) {
    gNormal = vNormal[i];
    gEdgeDistance = heights[i];
    gl_Position = gl_in[i].gl_Position;
    EmitVertex();
  }
  EndPrimitive();
}
