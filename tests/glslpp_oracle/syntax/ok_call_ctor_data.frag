#version 300 es
precision mediump float;
out vec4 o;
void main() {
  vec2 a = vec2(1.0);
  vec4 b = vec4(a, a);
  mat2 m = mat2(mat3(1.0));
  o = vec4(1.0) + b + vec4(m[0], vec3(b).xy) + vec4(mat2x3(b.x, b.y, b.z, b.w, 0.0, 1.0)[1], 1.0);
}
