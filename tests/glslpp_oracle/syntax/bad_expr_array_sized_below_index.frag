#version 120
float a[];
void f() {
  a[7] = 1.0;
}
float a[5];
void main() {
  f();
  gl_FragColor = vec4(a[0]);
}
