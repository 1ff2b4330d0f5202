#version 310 es
precision mediump float;
void main() {
  for (;;) {
    {
      break;
    }
  }
}
