// Under the Vulkan memory model, a control barrier that makes workgroup and
// buffer memory available and visible keeps its semantics (0x6148), and
// the plain shared-memory store before it and load after it become release
// and acquire accesses; the coherent buffer's atomics keep their order.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %t.spv | FileCheck %s
// RUN: %pxc --vulkan --print-ir=translation %t.spv | FileCheck %s --check-prefix=IR
#version 450
#pragma use_vulkan_memory_model
#extension GL_KHR_memory_scope_semantics : require
layout(local_size_x = 32) in;
layout(std430, set = 0, binding = 0) coherent buffer Cells { uint data[]; } cells;
shared uint staged[32];
void main() {
  uint i = gl_LocalInvocationIndex;
  atomicStore(cells.data[i], i, gl_ScopeDevice, gl_StorageSemanticsBuffer, gl_SemanticsRelease | gl_SemanticsMakeAvailable);
  staged[i] = i;
  controlBarrier(gl_ScopeWorkgroup, gl_ScopeWorkgroup, gl_StorageSemanticsShared | gl_StorageSemanticsBuffer, gl_SemanticsAcquireRelease | gl_SemanticsMakeAvailable | gl_SemanticsMakeVisible);
  cells.data[i] = staged[31 - i] + atomicLoad(cells.data[31 - i], gl_ScopeDevice, gl_StorageSemanticsBuffer, gl_SemanticsAcquire | gl_SemanticsMakeVisible);
}

// CHECK: workgroup 32 1 1
// CHECK: facts subgroups 0 side-effects 1 atomics 1
// CHECK: insts
// CHECK: st.g
// CHECK: ld.g
// CHECK: st.g
// CHECK: ret

// IR: @_I6stagedA32_j = external addrspace(3) global [32 x i32]
// IR: define {{.*}}main()
// IR: call %Cells addrspace(1)* @"_Z{{[0-9]+}}VEM::GetSSBOBaseAddress
// IR: store atomic i32 {{.*}}, i32 addrspace(1)* {{.*}} release
// IR: store atomic i32 {{.*}}, i32 addrspace(3)* {{.*}} release
// IR-NEXT: call void @"_Z{{[0-9]+}}VEM::SPVBarrier{{[^"]*}}"(i32 2, i32 2, i32 24904)
// IR: load atomic i32, i32 addrspace(3)* {{.*}} acquire
// IR: load atomic i32, i32 addrspace(1)* {{.*}} acquire
// IR: store atomic i32 {{.*}}, i32 addrspace(1)* {{.*}} release
// IR: ret void
