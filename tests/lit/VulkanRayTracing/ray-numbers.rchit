// Ray numbers: in a closest-hit shader they start at 1 (0 is the incoming
// payload's slot), traces before callable calls. Step 51 alone numbers
// them; the compile is refused by the first of them, the callable call.
// RUN: glslangValidator -V --target-env vulkan1.2 %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan --steps=51 --dump-spirv-model=steps %t.spv | FileCheck %s
// RUN: not %pxc --vulkan %t.spv 2>&1 | FileCheck %s --check-prefix=REFUSED
#version 460
#extension GL_EXT_ray_tracing : require
layout(set = 0, binding = 0) uniform accelerationStructureEXT scene;
layout(location = 0) rayPayloadInEXT vec4 incoming;
layout(location = 1) rayPayloadEXT vec4 outgoing;
layout(location = 2) callableDataEXT uint data;
void main() {
  executeCallableEXT(0, 2);
  traceRayEXT(scene, 0, 0xff, 0, 0, 0, vec3(0.0), 0.0, vec3(0.0, 0.0, 1.0), 100.0, 1);
  incoming = outgoing;
}

// CHECK: op 4446 {{.*}} decorations {30 2}
// CHECK: op 4445 {{.*}} decorations {30 1}

// REFUSED: cannot translate opcode 4446: it is not supported.
