#version 120
uniform float a[4];
void main() {
  float f = a[1];
  f += a[5];
  gl_FragColor = vec4(f);
}
