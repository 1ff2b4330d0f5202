#version 400
void f(out int x) { x = 1; }
out vec4 o;
void main() {
  f(gl_SampleID);
  o = vec4(1.0);
}
