#version 460
#extension GL_EXT_ray_query : require
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 0) uniform accelerationStructureEXT scene;
layout(set = 0, binding = 1, rgba8) uniform writeonly image2D shadow;

void main() {
  vec3 origin = vec3(vec2(gl_GlobalInvocationID.xy), 10.0);
  rayQueryEXT query;
  rayQueryInitializeEXT(query, scene, gl_RayFlagsTerminateOnFirstHitEXT, 0xFF, origin, 0.001,
                        vec3(0.0, 0.0, -1.0), 100.0);
  while (rayQueryProceedEXT(query)) {
    if (rayQueryGetIntersectionTypeEXT(query, false) ==
        gl_RayQueryCandidateIntersectionTriangleEXT)
      rayQueryConfirmIntersectionEXT(query);
  }
  bool hit = rayQueryGetIntersectionTypeEXT(query, true) != gl_RayQueryCommittedIntersectionNoneEXT;
  float t = hit ? rayQueryGetIntersectionTEXT(query, true) : 0.0;
  imageStore(shadow, ivec2(gl_GlobalInvocationID.xy), vec4(hit ? 0.0 : 1.0, t, 0.0, 1.0));
}
