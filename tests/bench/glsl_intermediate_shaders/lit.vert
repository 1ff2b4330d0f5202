#version 430
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
layout(std140, binding = 0) uniform View { mat4 projection; vec4 eye; } view;
uniform mat4 model;
out vec2 texCoord;
out float depth;
void main() {
  vec4 world = model * vec4(position, 1.0);
  texCoord = uv;
  depth = distance(view.eye.xyz, world.xyz);
  gl_Position = view.projection * world;
  gl_PointSize = 1.0;
}
