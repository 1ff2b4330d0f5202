// A subpass input array of three from attachment 2 carries the shadow
// {2, 3, 4}; pxc's request maps none of them to a colour location, so the
// read switches over the index with no case and reads itself by default.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan --steps=38 --dump-spirv-model=steps %t.spv | FileCheck %s
#version 450
layout(input_attachment_index = 2, set = 0, binding = 0) uniform subpassInput inputs[3];
layout(location = 0) flat in int pick;
layout(location = 0) out vec4 colour;
void main() { colour = subpassLoad(inputs[pick]); }

// CHECK: Variable %[[INPUTS:[0-9]+]] "inputs"
// CHECK: op 65 %[[INPUTS]] %[[PICK:[0-9]+]]
// CHECK: Instruction %[[READ:[0-9]+]] {{.*}} op 98
// CHECK: ConstantInt %[[I2:[0-9]+]] {{.*}} 0x0000000000000002
// CHECK: ConstantInt %[[I4:[0-9]+]] {{.*}} 0x0000000000000004
// CHECK: ConstantComposite %[[INDICES:[0-9]+]] {{.*}} %[[I2]] %{{[0-9]+}} %[[I4]]
// CHECK: Variable %[[SHADOW:[0-9]+]] "inputsinputAttachmentIndex" : %{{[0-9]+}} storage 6 init %[[INDICES]]
// CHECK: Instruction %[[CHAIN:[0-9]+]] {{.*}} op 66 %[[SHADOW]] %[[PICK]]
// CHECK: Instruction %[[INDEX:[0-9]+]] {{.*}} op 61 %[[CHAIN]]
// CHECK: Block %[[ALONE:[0-9]+]]
// CHECK: op 251 %[[INDEX]] %[[ALONE]] uses 0
// CHECK: op 245 %[[READ]] %[[ALONE]] uses 1
