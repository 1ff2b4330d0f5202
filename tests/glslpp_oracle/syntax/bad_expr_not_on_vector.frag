#version 120
uniform bvec2 b;
void main() {
  bool c = !b;
  gl_FragColor = vec4(c ? 1.0 : 0.0);
}
