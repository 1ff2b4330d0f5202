#version 300 es
precision mediump float;
uniform mat4 bones[16];
uniform mat4 viewProjection;
uniform vec3 lightDir;
in vec3 position;
in vec3 normal;
in vec4 weights;
in vec4 indices;
out float light;
out vec3 worldNormal;

void main() {
  mat4 skin = bones[int(indices.x)] * weights.x;
  skin += bones[int(indices.y)] * weights.y;
  skin += bones[int(indices.z)] * weights.z;
  skin += bones[int(indices.w)] * weights.w;
  vec4 world = skin * vec4(position, 1.0);
  worldNormal = normalize(mat3(skin) * normal);
  light = max(dot(worldNormal, -lightDir), 0.0) * 0.8 + 0.2;
  gl_Position = viewProjection * world;
}
