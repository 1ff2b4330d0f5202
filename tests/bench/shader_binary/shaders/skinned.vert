#version 310 es
// A skinned mesh: four bone weights, normal and tangent transforms, and
// the outputs the lighting shader reads.
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec3 tangent;
layout(location = 3) in vec2 coord;
layout(location = 4) in vec4 weights;
layout(location = 5) in uvec4 bones;
uniform Skeleton { mat4 bone[32]; } skeleton;
uniform Camera { mat4 view; mat4 projection; } camera;
uniform mat4 model;
out vec3 worldPosition;
out vec3 worldNormal;
out vec3 worldTangent;
out vec2 texCoord;

mat4 skin() {
  mat4 m = skeleton.bone[bones.x] * weights.x;
  m += skeleton.bone[bones.y] * weights.y;
  m += skeleton.bone[bones.z] * weights.z;
  m += skeleton.bone[bones.w] * weights.w;
  return m;
}

void main() {
  mat4 world = model * skin();
  vec4 p = world * vec4(position, 1.0);
  mat3 normalMatrix = mat3(world);
  worldPosition = p.xyz;
  worldNormal = normalize(normalMatrix * normal);
  worldTangent = normalize(normalMatrix * tangent);
  texCoord = coord;
  gl_Position = camera.projection * camera.view * p;
}
