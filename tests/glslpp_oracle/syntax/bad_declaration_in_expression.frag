#version 110
void main() {
  gl_FragColor = vec4(float x);
}
