#version 450
layout(location = 0) in vec4 position;
layout(location = 1) in vec3 normal;
layout(location = 0) out vec3 shadedNormal;
layout(set = 0, binding = 0) uniform Transform {
  mat4 model;
  mat4 viewProjection;
} transform;
out gl_PerVertex { vec4 gl_Position; float gl_PointSize; };

void main() {
  vec4 world = transform.model * position;
  shadedNormal = mat3(transform.model) * normal;
  gl_Position = transform.viewProjection * world;
  gl_PointSize = world.w > 0.0 ? 1.0 : 2.0;
}
