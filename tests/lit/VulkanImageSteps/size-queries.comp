// Size queries become calls of "VEM::SpvSampleDim" (control 4, Pure) with
// the image, the level (0 without one) and whether it is a storage image.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan --steps=37 --dump-spirv-model=steps %t.spv | FileCheck %s
#version 450
layout(local_size_x = 1) in;
layout(set = 0, binding = 0, rgba8) uniform readonly image2D storage;
layout(set = 0, binding = 1) uniform sampler3D volume;
layout(set = 0, binding = 2) buffer Out { ivec4 sizes; };
void main() { sizes = ivec4(imageSize(storage), textureSize(volume, 2).yz); }

// CHECK-NOT: op 103
// CHECK-NOT: op 104
// CHECK-DAG: ConstantBool %[[TRUE:[0-9]+]] {{.*}} true
// CHECK-DAG: ConstantBool %[[FALSE:[0-9]+]] {{.*}} false
// CHECK-DAG: Function %[[DIM2:[0-9]+]] "VEM::SpvSampleDim" : %{{[0-9]+}} control 4 declared
// CHECK-DAG: Function %[[DIM3:[0-9]+]] "VEM::SpvSampleDim" : %{{[0-9]+}} control 4 declared
// CHECK-DAG: op 57 %[[DIM2]] %{{[0-9]+}} %[[ZERO:[0-9]+]] %[[TRUE]]
// CHECK-DAG: op 57 %[[DIM3]] %{{[0-9]+}} %[[TWO:[0-9]+]] %[[FALSE]]
// CHECK-DAG: ConstantInt %[[ZERO]] {{.*}} 0x0000000000000000
// CHECK-DAG: ConstantInt %[[TWO]] {{.*}} 0x0000000000000002
