// A std140 uniform block, a std430 storage block and push constants: the
// uniform block and the push constants get banks, the storage block is
// reached through its base address and read and written by the program.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %t.spv | FileCheck %s
// RUN: %pxc --vulkan --print-ir=translation %t.spv | FileCheck %s --check-prefix=IR
#version 450
layout(local_size_x = 64) in;
layout(std140, set = 0, binding = 0) uniform Params { vec4 scale; uint count; } params;
layout(std430, set = 0, binding = 1) buffer Data { float values[]; } data;
layout(push_constant) uniform Push { uint offset; } pc;
void main() {
  uint i = gl_GlobalInvocationID.x + pc.offset;
  if (i < params.count)
    data.values[i] = data.values[i] * params.scale.x;
}

// CHECK: program kind 3
// CHECK: workgroup 64 1 1
// CHECK: bank 0 [0,5]
// CHECK-NEXT: bank 27 [0,1]
// CHECK: insts
// The push constants from bank 27, params.count from bank 0.
// CHECK: add {{.*}}, 2:0.xxxx(t5 b27)
// CHECK-NEXT: lt {{.*}}, 2:1.xxxx(t5)
// CHECK: ld.g
// CHECK: st.g
// CHECK: ret

// IR: @"_I19::VEM::PushConstant" = external addrspace(10) constant %Push
// IR: @_I6params6Params = external addrspace(10) constant %Params
// IR-NOT: @_I4data
// IR: define {{.*}}main()
// IR: load i32, i32 addrspace(10)* getelementptr inbounds (%Push
// IR: load i32, i32 addrspace(10)* getelementptr inbounds (%Params, {{.*}} i32 0, i32 1)
// IR: [[BASE:%[^ ]+]] = call %Data addrspace(1)* @"_Z{{[0-9]+}}VEM::GetSSBOBaseAddress
// IR: load float, float addrspace(1)*
// IR: load <4 x float>, <4 x float> addrspace(10)* getelementptr inbounds (%Params, {{.*}} i32 0, i32 0)
// IR: call %Data addrspace(1)* @"_Z{{[0-9]+}}VEM::GetSSBOBaseAddress
// IR: store float {{.*}}, float addrspace(1)*
