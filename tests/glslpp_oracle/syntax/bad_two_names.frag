#version 110
void main() {
  foo bar;
}
