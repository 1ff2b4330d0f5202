#version 300 es
precision mediump float;
struct Material {
  flat float shininess;
};
out vec4 colour;
void main() { colour = vec4(1.0); }
