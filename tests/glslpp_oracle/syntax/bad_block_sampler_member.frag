#version 310 es
precision mediump float;
uniform Textures {
  mediump sampler2D albedo;
};
out vec4 colour;
void main() { colour = vec4(1.0); }
