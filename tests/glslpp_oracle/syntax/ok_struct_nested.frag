#version 300 es
precision mediump float;
struct Light { vec3 direction; float falloff[2]; };
struct Scene { Light lights[3]; mediump sampler2D shadow; int count; };
struct { vec2 offset; } unnamed;
uniform Scene scene;
out vec4 colour;
void main() {
  Light local;
  colour = vec4(1.0);
}
