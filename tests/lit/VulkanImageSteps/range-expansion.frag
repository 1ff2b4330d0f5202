// A sampler whose immutable samplers convert with model 1 (conversion kind
// 2) samples (r - 0.5, g, b - 0.5, a): the sample minus {0.5, 0, 0.5, 0},
// selected by the sampler's "modelConversionNeeded" shadow. A sampler
// without a conversion samples unchanged, as does one of another model.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan --sampler-conversion=0:0:1 --steps=40 --dump-spirv-model=steps %t.spv \
// RUN:   | FileCheck %s
// RUN: %pxc --vulkan --sampler-conversion=0:0:0 --steps=40 --dump-spirv-model=steps %t.spv \
// RUN:   | FileCheck %s --check-prefix=OTHER
#version 450
layout(set = 0, binding = 0) uniform sampler2D converted;
layout(set = 0, binding = 1) uniform sampler2D plain;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;
void main() { colour = texture(converted, uv) + texture(plain, uv); }

// CHECK: Variable %[[CONVERTED:[0-9]+]] "converted"
// CHECK: Variable %[[PLAIN:[0-9]+]] "plain"
// CHECK: Instruction %[[IMAGE:[0-9]+]] {{.*}} op 61 %[[CONVERTED]]
// CHECK: Instruction %[[SAMPLE:[0-9]+]] {{.*}} op 87 %[[IMAGE]]
// CHECK: Instruction %[[PLAINIMAGE:[0-9]+]] {{.*}} op 61 %[[PLAIN]]
// CHECK: Instruction %[[PLAINSAMPLE:[0-9]+]] {{.*}} op 87 %[[PLAINIMAGE]]
// CHECK: op 129 %[[CHOSEN:[0-9]+]] %[[PLAINSAMPLE]]
// CHECK: ConstantBool %[[TRUE:[0-9]+]] {{.*}} true
// CHECK: Variable %[[SHADOW:[0-9]+]] "convertedmodelConversionNeeded" : %{{[0-9]+}} storage 6 init %[[TRUE]]
// CHECK: Instruction %[[NEEDED:[0-9]+]] {{.*}} op 61 %[[SHADOW]]
// CHECK: ConstantFloat %[[HALF:[0-9]+]] {{.*}} 0x000000003f000000
// CHECK: ConstantFloat %[[ZERO:[0-9]+]] {{.*}} 0x0000000000000000
// CHECK: ConstantComposite %[[OFFSET:[0-9]+]] {{.*}} %[[HALF]] %[[ZERO]] %[[HALF]] %[[ZERO]]
// CHECK: Instruction %[[EXPANDED:[0-9]+]] {{.*}} op 131 %[[SAMPLE]] %[[OFFSET]]
// CHECK: Instruction %[[CHOSEN]] {{.*}} op 169 %[[NEEDED]] %[[EXPANDED]] %[[SAMPLE]]
// CHECK-NOT: "plainmodelConversionNeeded"

// OTHER-NOT: modelConversionNeeded
// OTHER-NOT: op 169
