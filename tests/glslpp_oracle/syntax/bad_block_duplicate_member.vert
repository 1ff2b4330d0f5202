#version 310 es
uniform Transform {
  mat4 model;
  mat4 model;
};
void main() { gl_Position = vec4(0.0); }
