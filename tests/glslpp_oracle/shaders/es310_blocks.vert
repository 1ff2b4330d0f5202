#version 310 es
layout(std140, binding = 0) uniform Camera {
  mat4 view;
  mat4 projection;
  vec4 eye;
};
uniform Material { vec4 colour; float shininess; } material;
layout(std430, binding = 1) readonly buffer Instances { mat4 model[]; };
layout(location = 0) in vec4 position;
out vec4 tint;
void main() {
  tint = material.colour;
  gl_Position = projection * view * model[gl_InstanceID] * position;
}
