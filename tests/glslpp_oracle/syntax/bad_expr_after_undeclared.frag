#version 330
out vec4 o;
void main() {
  bool b = !undeclared;
  o = vec4((undeclared2) + 1.0, 0.0, 0.0, 1.0);
}
