#version 450
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;

float ring(vec2 p, float r) {
  float d = length(p) - r;
  return smoothstep(0.0, 0.01, abs(d));
}

void main() {
  float v = 1.0;
  for (int i = 1; i < 4; ++i)
    v *= ring(uv - 0.5, 0.1 * float(i));
  color = vec4(v, v, v, 1.0);
}
