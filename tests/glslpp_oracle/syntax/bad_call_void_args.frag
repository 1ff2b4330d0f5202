#version 110
float f(float x) { return x; }
void main() {
  gl_FragColor = vec4(f(void, 1.0));
}
