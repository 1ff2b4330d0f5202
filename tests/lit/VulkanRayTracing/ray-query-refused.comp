// A compute shader with a ray query passed to a function: the query moves
// into "VEM::AliasedRayQuery" and takes ray number 0, and the compile is
// refused by the ray-query opcode nothing translates.
// RUN: glslangValidator -V --target-env vulkan1.2 %s -o %t.spv > /dev/null
// RUN: not %pxc --vulkan %t.spv 2>&1 | FileCheck %s
// RUN: %pxc --vulkan --dump-spirv-model=steps %t.spv | FileCheck %s --check-prefix=STEPS
#version 460
#extension GL_EXT_ray_query : require
layout(local_size_x = 1) in;
layout(set = 0, binding = 0) uniform accelerationStructureEXT scene;
layout(set = 0, binding = 1) buffer Out { uint hits; };
bool advance(rayQueryEXT q) { return rayQueryProceedEXT(q); }
void main() {
  rayQueryEXT query;
  rayQueryInitializeEXT(query, scene, 0, 0xff, vec3(0.0), 0.0, vec3(0.0, 0.0, 1.0), 100.0);
  while (advance(query)) {}
  hits = rayQueryGetIntersectionTypeEXT(query, true) == gl_RayQueryCommittedIntersectionNoneEXT ? 0u : 1u;
}

// CHECK: pxc: error: {{.*}}: Internal error: the SPIR-V translator cannot translate opcode 4473: it is not supported.

// STEPS: Variable %{{[0-9]+}} "query" : %{{[0-9]+}} storage 6 superseded
// STEPS: Variable %{{[0-9]+}} "VEM::AliasedRayQuery" : %{{[0-9]+}} storage 6 decorations {30 0}
