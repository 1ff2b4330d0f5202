// With the request's image bounds checks, a fetch from a multisampled image
// runs only when the coordinate is below the image's size (compared
// unsigned, so negative coordinates fail too) and the sample index below
// its sample count; otherwise its result is the zero vector. A fetch from a
// single-sampled image is not guarded, nor is anything without the option.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan --image-bounds-checks --steps=36 --dump-spirv-model=steps %t.spv \
// RUN:   | FileCheck %s
// RUN: %pxc --vulkan --steps=36 --dump-spirv-model=steps %t.spv \
// RUN:   | FileCheck %s --check-prefix=OFF
#version 450
layout(set = 0, binding = 0) uniform sampler2DMS ms;
layout(set = 0, binding = 1) uniform sampler2D single;
layout(location = 0) flat in ivec2 at;
layout(location = 0) out vec4 colour;
void main() { colour = texelFetch(ms, at, 3) + texelFetch(single, at, 0); }

// CHECK: capabilities 1 50
// CHECK: Variable %[[AT:[0-9]+]] "at"
// CHECK: ConstantInt %[[SAMPLE:[0-9]+]] {{.*}} 0x0000000000000003
// CHECK: Instruction %[[COORD:[0-9]+]] {{.*}} op 61 %[[AT]]
// CHECK: Instruction %[[IMAGE:[0-9]+]] {{.*}} op 100
// CHECK: Instruction %[[FETCH:[0-9]+]] {{.*}} op 95 %[[IMAGE]] %[[COORD]] 64 %[[SAMPLE]]
// CHECK: Function %[[DIM:[0-9]+]] "VEM::SpvSampleDim"
// CHECK: Instruction %[[SIZE:[0-9]+]] {{.*}} op 57 %[[DIM]] %[[IMAGE]]
// CHECK: Instruction %[[BELOW:[0-9]+]] {{.*}} op 176 %[[COORD]] %[[SIZE]]
// CHECK: Instruction %[[INSIDE:[0-9]+]] {{.*}} op 155 %[[BELOW]]
// CHECK: Instruction %[[SAMPLES:[0-9]+]] {{.*}} op 107 %[[IMAGE]]
// CHECK: Instruction %[[SAMPLEOK:[0-9]+]] {{.*}} op 176 %[[SAMPLE]] %[[SAMPLES]]
// CHECK: Instruction %[[COND:[0-9]+]] {{.*}} op 167 %[[INSIDE]] %[[SAMPLEOK]]
// CHECK: Block %[[TAKEN:[0-9]+]]
// CHECK: Block %[[AFTER:[0-9]+]]
// CHECK: op 250 %[[COND]] %[[TAKEN]] %[[AFTER]]
// CHECK: ConstantComposite %[[ZERO:[0-9]+]]
// CHECK: op 245 %[[FETCH]] %[[TAKEN]] %[[ZERO]]
// CHECK-NOT: "VEM::SpvSampleDim"
// CHECK-NOT: op 250

// OFF-NOT: capabilities 1 50
// OFF-NOT: "VEM::SpvSampleDim"
// OFF-NOT: op 250
