#version 450
// Outputs of which a later stage reads some components: b is read by no
// stage, c and d share location 2.
layout(location = 0) out vec4 a;
layout(location = 1) out vec4 b;
layout(location = 2) out vec2 c;
layout(location = 2, component = 2) out float d;
void main() {
  a = vec4(1.0);
  b = vec4(2.0);
  c = vec2(3.0);
  d = 4.0;
  gl_Position = vec4(0.0);
}
