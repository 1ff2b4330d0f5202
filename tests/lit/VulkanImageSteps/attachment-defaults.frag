// pxc's request has no depth or stencil attachment unless asked, as a
// driver without them gives: input attachment 0 is then read as a colour
// attachment. Made the depth attachment, it is read back as the last
// fragment depth in its format, and refused in a format that cannot be.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan --steps=38-39 --dump-spirv-model=steps %t.spv | FileCheck %s
// RUN: %pxc --vulkan --depth-attachment=0 --depth-format=10 --steps=38-39 \
// RUN:   --dump-spirv-model=steps %t.spv | FileCheck %s --check-prefix=DEPTH
// RUN: not %pxc --vulkan --depth-attachment 0 --steps=38-39 --dump-spirv-model=steps %t.spv \
// RUN:   2>&1 | FileCheck %s --check-prefix=FORMAT
// RUN: %pxc --vulkan %t.spv | FileCheck %s --check-prefix=COMPILED
#version 450
layout(input_attachment_index = 0, set = 0, binding = 0) uniform subpassInput previous;
layout(location = 0) out vec4 colour;
void main() { colour = subpassLoad(previous); }

// CHECK: TypeInt %[[UINT:[0-9]+]] {{.*}} unsigned
// CHECK: ConstantInt %[[ZERO:[0-9]+]] {{.*}} : %[[UINT]] 0x0000000000000000
// CHECK: Variable %{{[0-9]+}} "previousinputAttachmentIndex" : %{{[0-9]+}} storage 6 init %[[ZERO]]
// CHECK: Function %[[READ:[0-9]+]] "VEM::SpvAttachmentReadf"
// CHECK: op 57 %[[READ]] %[[ZERO]]
// CHECK-NOT: GetLastFragDepth

// DEPTH: Function %{{[0-9]+}} "VEM::GetLastFragDepthf"
// DEPTH-NOT: "VEM::SpvAttachmentReadf"

// FORMAT: error: {{.*}}: depth attachment format 0 cannot be read back in the shader

// COMPILED: program kind 0
