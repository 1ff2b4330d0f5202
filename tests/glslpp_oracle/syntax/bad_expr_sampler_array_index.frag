#version 300 es
precision mediump float;
uniform sampler2D s[2];
uniform int i;
out vec4 colour;
void main() {
  colour = texture(s[i], vec2(0.5));
}
