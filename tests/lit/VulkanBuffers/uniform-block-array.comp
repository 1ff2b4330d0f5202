// An array of uniform blocks splits into one bank per element; a constant
// index reads its element's block, a dynamic index goes through the
// constant-buffer index call.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %t.spv | FileCheck %s
// RUN: %pxc --vulkan --print-ir=translation %t.spv | FileCheck %s --check-prefix=IR
#version 450
layout(local_size_x = 1) in;
layout(std140, set = 0, binding = 0) uniform Table { vec4 entry; } tables[3];
layout(std430, set = 0, binding = 1) buffer Out { vec4 result[2]; } o;
layout(push_constant) uniform Push { int which; } pc;
void main() {
  o.result[0] = tables[1].entry;
  o.result[1] = tables[pc.which].entry;
}

// CHECK: bank 1 [0,4]
// CHECK-NEXT: bank 2 [0,4]
// CHECK-NEXT: bank 3 [0,4]
// CHECK-NEXT: bank 27 [0,1]
// CHECK: insts
// tables[1] reads bank 2; the push constants their own bank 27, not a
// uniform block's.
// CHECK: mov {{.*}}, 2:0.xxxx(t0 b2)
// CHECK: st.g
// CHECK: cb.idx {{.*}}, 2:0.xyzw(t0 b1 {{.*}}), 2:0.xxxx(t5 b27)
// CHECK: ret

// IR-DAG: @_I15tables.element05Table = external addrspace(10) constant %Table
// IR-DAG: @_I15tables.element15Table = external addrspace(10) constant %Table
// IR: define {{.*}}main()
// IR: load <4 x float>, <4 x float> addrspace(10)* getelementptr inbounds (%Table, %Table addrspace(10)* @_I15tables.element15Table
// IR: store <4 x float>
// IR: [[WHICH:%[^ ]+]] = load i32, i32 addrspace(10)* getelementptr inbounds (%Push
// IR-COUNT-4: call {{.*}}float @"_Z{{[0-9]+}}VEM::ConstantBufferIndex{{[^"]*}}"(%Table addrspace(10)* @_I15tables.element05Table, {{.*}}, i32 [[WHICH]])
// IR: store <4 x float>
