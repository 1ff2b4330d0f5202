// A fragment shader as glslangValidator -V writes it (with and without
// debug information) reads without failure into its model.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan --dump-spirv-model %t.spv | FileCheck %s
// RUN: glslangValidator -V -g %s -o %t.g.spv > /dev/null
// RUN: %pxc --vulkan --dump-spirv-model %t.g.spv | FileCheck %s --check-prefix=DEBUG

// CHECK: EntryPoint %{{[0-9]+}} "main" : %{{[0-9]+}} model 4 control 0 interface %[[OUT:[0-9]+]] %[[IN:[0-9]+]] modes {7}
// CHECK: Variable %[[OUT]] "colour" : %{{[0-9]+}} storage 3 decorations {30 0}
// CHECK: Variable %[[IN]] "tint" : %{{[0-9]+}} storage 1 decorations {30 1}
// CHECK: TypeStruct %{{[0-9]+}} "Block" members {{.*}} decorations {2} member 0 "scale" {35 0}
// CHECK: Variable %{{[0-9]+}} "block" : %{{[0-9]+}} storage 2 decorations {33 3, 34 1}
// CHECK: Instruction "" op 62 %[[OUT]]
// CHECK: Instruction "" op 253 uses 0
// DEBUG: EntryPoint %{{[0-9]+}} "main"
// DEBUG: String %{{[0-9]+}} "" "{{.*}}glslang-shader.frag"
#version 450
layout(location = 0) out vec4 colour;
layout(location = 1) in vec4 tint;
layout(set = 1, binding = 3) uniform Block { vec4 scale; } block;
void main() { colour = tint * block.scale; }
