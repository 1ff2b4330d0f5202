// With 2D views of 3D images on, a read from a 2D storage image reads at
// (x, y, z): z is the image's "zSlice" shadow, stored at the start of the
// entry point from the constant buffer of set 0 (31) at the binding's
// z-slice offset (6) when the layout makes the binding a z-slice view, and
// 0 otherwise. An arrayed image is not touched; with the option off
// nothing is.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan --2d-view-of-3d=1 --z-slice-view=0:0:6 --steps=56 \
// RUN:   --dump-spirv-model=steps %t.spv | FileCheck %s
// RUN: %pxc --vulkan --2d-view-of-3d=1 --steps=56 --dump-spirv-model=steps %t.spv \
// RUN:   | FileCheck %s --check-prefix=NOVIEW
// RUN: %pxc --vulkan --steps=56 --dump-spirv-model=steps %t.spv \
// RUN:   | FileCheck %s --check-prefix=OFF
#version 450
layout(local_size_x = 1) in;
layout(set = 0, binding = 0, rgba8) uniform readonly image2D slice;
layout(set = 0, binding = 1, rgba8) uniform readonly image2DArray layers;
layout(set = 0, binding = 2) buffer Out { vec4 texel; };
void main() { texel = imageLoad(slice, ivec2(3, 4)) + imageLoad(layers, ivec3(1, 2, 0)); }

// CHECK: TypeInt %[[INT:[0-9]+]] {{.*}} signed
// CHECK: Variable %[[SLICE:[0-9]+]] "slice"
// CHECK: ConstantComposite %[[XY:[0-9]+]]
// CHECK: Variable %[[LAYERS:[0-9]+]] "layers"
// CHECK: ConstantComposite %[[XYL:[0-9]+]]
// CHECK: Instruction %[[IMAGE:[0-9]+]] {{.*}} op 61 %[[SLICE]]
// CHECK: op 98 %[[IMAGE]] %[[XYZ:[0-9]+]]
// CHECK: Instruction %[[LAYERIMAGE:[0-9]+]] {{.*}} op 61 %[[LAYERS]]
// CHECK: op 98 %[[LAYERIMAGE]] %[[XYL]]
// CHECK: Variable %[[SHADOW:[0-9]+]] "slicezSlice" : %{{[0-9]+}} storage 6 uses
// CHECK: ConstantInt %[[SET:[0-9]+]] {{.*}} 0x000000000000001f
// CHECK: ConstantInt %[[OFFSET:[0-9]+]] {{.*}} 0x0000000000000006
// CHECK: Function %[[LOAD:[0-9]+]] "VEM::ConstBufferLoad"
// CHECK: Instruction %[[VALUE:[0-9]+]] {{.*}} op 57 %[[LOAD]] %[[SET]] %[[OFFSET]]
// CHECK: op 62 %[[SHADOW]] %[[VALUE]]
// CHECK: Instruction %[[Z:[0-9]+]] {{.*}} op 61 %[[SHADOW]]
// CHECK: Instruction %[[ZINT:[0-9]+]] {{.*}} : %[[INT]] op 124 %[[Z]]
// CHECK: Instruction %[[XYZ]] {{.*}} op 80 %[[XY]] %[[ZINT]]
// CHECK-NOT: "layerszSlice"

// NOVIEW: Variable %[[SHADOW:[0-9]+]] "slicezSlice"
// NOVIEW: ConstantInt %[[ZERO:[0-9]+]] {{.*}} 0x0000000000000000
// NOVIEW-NOT: "VEM::ConstBufferLoad"
// NOVIEW: op 62 %[[SHADOW]] %[[ZERO]]

// OFF-NOT: zSlice
