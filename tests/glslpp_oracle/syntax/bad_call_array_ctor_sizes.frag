#version 310 es
precision mediump float;
out vec4 o;
void main() {
  float b[2][2] = float[2][2](float[2](1.0, 2.0),
                              float[3](1.0, 2.0, 3.0));
  o = vec4(b[0][0]);
}
