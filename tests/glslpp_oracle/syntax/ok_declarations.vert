#version 330
uniform mat4 mvp;
in vec4 position, color[2];
out vec4 vColor;
const float k[2] = float[2](1.0, 2.0);
invariant gl_Position;
void main() {
  vColor = color[0] * k[1];
  gl_Position = mvp * position;
}
