// No Part translates ray queries: the compile is refused naming the first
// such opcode, and pxc exits with status 1.
// RUN: glslangValidator -V --target-env vulkan1.2 %s -o %t.spv > /dev/null
// RUN: not %pxc --vulkan %t.spv 2>&1 | FileCheck %s
#version 460
#extension GL_EXT_ray_query : require
layout(local_size_x = 1) in;
layout(set = 0, binding = 0) uniform accelerationStructureEXT scene;
shared uint hit;
void main() {
  rayQueryEXT query;
  rayQueryInitializeEXT(query, scene, gl_RayFlagsOpaqueEXT, 0xFF, vec3(0), 0.0, vec3(0, 0, 1), 1.0);
  hit = rayQueryProceedEXT(query) ? 1u : 0u;
}

// CHECK: pxc: error: {{.*}}.spv: Internal error: the SPIR-V translator cannot translate opcode 4473: it is not supported.
