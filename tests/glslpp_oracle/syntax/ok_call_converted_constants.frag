#version 120
const float x = 1 + 2.0;
const vec2 v = vec2(1, 2) * 2;
void main() {
  int t[(x == 3.0 && v.y == 4.0) ? 1 : -1];
  gl_FragColor = vec4(x);
}
