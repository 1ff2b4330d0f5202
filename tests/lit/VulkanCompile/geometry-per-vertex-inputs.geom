// A geometry shader's gl_in block is flattened per member and read through
// the built-in varyings at locations 256, 257, 258 and 266; its own position
// leaves at 256 and its located output keeps location 1 when the fragment
// stage reads it. Without a stage that reads it, the output is dropped, as
// a vertex or tessellation evaluation shader drops it.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: glslangValidator -V %S/Inputs/tint-at-1.frag -o %t.frag.spv > /dev/null
// RUN: %pxc --vulkan %t.spv %t.frag.spv | FileCheck %s
// RUN: %pxc --vulkan --dump-spirv-model=steps %t.spv %t.frag.spv | FileCheck %s --check-prefix=MODEL
// RUN: %pxc --vulkan %t.spv | FileCheck %s --check-prefix=ALONE
#version 450
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
layout(location = 1) in vec4 tintIn[];
layout(location = 1) out vec4 tint;
void main() {
  for (int i = 0; i < 3; ++i) {
    gl_Position = gl_in[i].gl_Position;
    tint = tintIn[i];
    EmitVertex();
  }
  EndPrimitive();
}

// CHECK: stage 3:
// CHECK-NEXT: program kind 2
// CHECK: output-ranges: [0,4) [4,8)
// CHECK: entries 8
// CHECK-NEXT: 0: out source {{[0-9]+}} location 256 r0 component 0 of 4
// CHECK: 4: out source [[TINT:[0-9]+]] location 1 r4 component 0 of 4
// CHECK: 7: out source [[TINT]] location 1 r7 component 3 of 4
// CHECK: insts
// CHECK: geom.base
// CHECK: sp.ld

// MODEL: Variable {{.*}} "gl_in" : {{.*}} storage 1 superseded
// MODEL-DAG: Variable {{.*}} "gl_in.flat.gl_Position" : {{.*}} storage 1 superseded decorations {11 0}
// MODEL-DAG: Variable {{.*}} "gl_QZMBuiltInPositionVaryingInput" : {{.*}} storage 1 decorations {11 5571, 30 256}
// MODEL-DAG: Variable {{.*}} "gl_QZMBuiltInPointSizeVaryingInput" : {{.*}} storage 1 decorations {11 5575, 30 257}
// MODEL-DAG: Variable {{.*}} "gl_QZMBuiltInClipDistanceVaryingInput" : {{.*}} storage 1 decorations {11 5579, 30 258}
// MODEL-DAG: Variable {{.*}} "gl_QZMBuiltInCullDistanceVaryingInput" : {{.*}} storage 1 decorations {11 5583, 30 266}

// ALONE: program kind 2
// ALONE: output-ranges: [0,4){{$}}
// ALONE-NOT: location 1 r
// ALONE: insts
