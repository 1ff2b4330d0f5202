#version 100
precision mediump float;
void main() {
  int i = 3;
  int j = i & 1;
  gl_FragColor = vec4(float(j));
}
