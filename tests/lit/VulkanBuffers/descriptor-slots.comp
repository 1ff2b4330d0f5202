// Two storage buffers of one set and one of another: the layout gives each
// binding of a set its own register slots (64 descriptors of 4 slots for
// each binding here), so each buffer's base address is read from its own
// descriptor of its set's bank.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %t.spv | FileCheck %s
// RUN: %pxc --vulkan --print-ir=translation %t.spv | FileCheck %s --check-prefix=IR
#version 450
layout(local_size_x = 1) in;
layout(std430, set = 0, binding = 0) buffer In { float a[]; } i;
layout(std430, set = 0, binding = 1) buffer Out { float b[]; } o;
layout(std430, set = 1, binding = 0) buffer Scale { float s; } sc;
void main() {
  uint x = gl_GlobalInvocationID.x;
  o.b[x] = i.a[x] * sc.s;
}

// CHECK: insts
// CHECK-DAG: mov {{.*}}, 2:0.xyxy(t5 b31)
// CHECK-DAG: mov {{.*}}, 2:0.xyxy(t5 b32)
// CHECK-DAG: mov {{.*}}, 2:64.xyxy(t5 b31)
// CHECK: ret

// IR: define {{.*}}main()
// IR-DAG: call %In addrspace(1)* @"_Z{{[0-9]+}}VEM::GetSSBOBaseAddress{{[^"]*}}"(i32 0, i32 0, i32 0)
// IR-DAG: call %Scale addrspace(1)* @"_Z{{[0-9]+}}VEM::GetSSBOBaseAddress{{[^"]*}}"(i32 1, i32 0, i32 0)
// IR-DAG: call %Out addrspace(1)* @"_Z{{[0-9]+}}VEM::GetSSBOBaseAddress{{[^"]*}}"(i32 0, i32 256, i32 0)
