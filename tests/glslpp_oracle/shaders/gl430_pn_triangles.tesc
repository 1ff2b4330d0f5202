#version 430
// Curved triangles: the control points and their normals pass through,
// the tessellation levels follow the distance to the camera.
layout(vertices = 3) out;

in gl_PerVertex {
  vec4 gl_Position;
} gl_in[gl_MaxPatchVertices];

out gl_PerVertex {
  vec4 gl_Position;
  float gl_ClipDistance[];
} gl_out[];

in vec3 vNormal[];
out vec3 tcNormal[];

uniform vec3 eye;
uniform float detail;
uniform vec4 clipPlane;

float level(vec4 a, vec4 b) {
  float d = distance(eye, 0.5 * (a.xyz + b.xyz));
  return clamp(detail / max(d, 1.0), 1.0, 64.0);
}

void main() {
  vec4 p = gl_in[gl_InvocationID].gl_Position;
  gl_out[gl_InvocationID].gl_Position = p;
  gl_out[gl_InvocationID].gl_ClipDistance[0] = dot(p, clipPlane);
  tcNormal[gl_InvocationID] = vNormal[gl_InvocationID];
  barrier();
  if (gl_InvocationID == 0) {
    gl_TessLevelOuter[0] = level(gl_in[1].gl_Position, gl_in[2].gl_Position);
    gl_TessLevelOuter[1] = level(gl_in[2].gl_Position, gl_in[0].gl_Position);
    gl_TessLevelOuter[2] = level(gl_in[0].gl_Position, gl_in[1].gl_Position);
    gl_TessLevelInner[0] = max(gl_TessLevelOuter[0], max(gl_TessLevelOuter[1], gl_TessLevelOuter[2]));
  }
}
