#version 310 es
precision mediump float;
layout(rgba32f) uniform writeonly highp image2D img;
out vec4 o;
void main() {
  o = imageLoad(img, ivec2(0));
}
