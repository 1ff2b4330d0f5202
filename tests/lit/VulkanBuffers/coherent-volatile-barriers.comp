// Coherent and volatile storage buffers around a memory barrier and a
// control barrier: their accesses become device-wide atomic loads and
// stores, and both barriers are kept, in order.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %t.spv | FileCheck %s
// RUN: %pxc --vulkan --print-ir=translation %t.spv | FileCheck %s --check-prefix=IR
#version 450
layout(local_size_x = 32) in;
layout(std430, set = 0, binding = 0) coherent buffer Shared { uint counter; uint data[]; } sh;
layout(std430, set = 0, binding = 1) volatile buffer Flags { uint flag; } fl;
void main() {
  sh.data[gl_LocalInvocationIndex] = gl_LocalInvocationIndex;
  memoryBarrierBuffer();
  barrier();
  sh.counter = sh.data[31 - gl_LocalInvocationIndex];
  fl.flag = fl.flag + 1u;
}

// CHECK: workgroup 32 1 1
// CHECK: insts
// CHECK: st.g
// CHECK: ld.g
// CHECK: ret

// IR: define {{.*}}main()
// IR: call %Shared addrspace(1)* @"_Z{{[0-9]+}}VEM::GetSSBOBaseAddress
// IR: store atomic i32 {{.*}} syncscope("all_svm_devices") release
// IR-NEXT: call void @"_Z{{[0-9]+}}VEM::SPVBarrier{{[^"]*}}"
// IR-NEXT: call void @"_Z{{[0-9]+}}VEM::SPVBarrier{{[^"]*}}"
// IR: load atomic i32, {{.*}} syncscope("all_svm_devices") acquire
// IR: store atomic i32 {{.*}} syncscope("all_svm_devices") release
// IR: call %Flags addrspace(1)* @"_Z{{[0-9]+}}VEM::GetSSBOBaseAddress
// IR: load atomic i32, {{.*}} syncscope("all_svm_devices") acquire
// IR: store atomic i32 {{.*}} syncscope("all_svm_devices") release
// IR-NOT: load i32, i32 addrspace(1)*
// IR-NOT: store i32 {{.*}}, i32 addrspace(1)*
// IR: ret void
