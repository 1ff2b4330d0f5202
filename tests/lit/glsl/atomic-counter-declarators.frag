// The names of one atomic counter declaration are placed one at a time,
// left to right: each without an offset takes the word after the one
// before it, so b[2] and c of one declaration address words 1 to 3 after
// a, and d and e the words after them.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 420
layout(binding = 0) uniform atomic_uint a;
layout(binding = 0) uniform atomic_uint b[2], c;
layout(binding = 0) uniform atomic_uint d, e;
out vec4 o;
void main() {
  uint n = atomicCounterIncrement(a) + atomicCounterIncrement(b[1]) + atomicCounterIncrement(c);
  o = vec4(n + atomicCounter(d) + atomicCounter(e));
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:         %[[AB:[0-9]+]] = call i32 addrspace(1)* @"VEM::GetDriverConstantBuffer"(i32 0, i32 0)
// CHECK-NEXT:    %[[A:[0-9]+]] = getelementptr i32, i32 addrspace(1)* %[[AB]], i32 0
// CHECK-NEXT:    call i32 @_Z22atomicCounterIncrementPU8CLglobalj(i32 addrspace(1)* %[[A]])
// CHECK:         %[[BB:[0-9]+]] = call i32 addrspace(1)* @"VEM::GetDriverConstantBuffer"(i32 0, i32 0)
// CHECK-NEXT:    %[[B:[0-9]+]] = getelementptr i32, i32 addrspace(1)* %[[BB]], i32 1
// CHECK-NEXT:    %[[B1:[0-9]+]] = getelementptr i32, i32 addrspace(1)* %[[B]], i32 1
// CHECK-NEXT:    call i32 @_Z22atomicCounterIncrementPU8CLglobalj(i32 addrspace(1)* %[[B1]])
// CHECK:         %[[CB:[0-9]+]] = call i32 addrspace(1)* @"VEM::GetDriverConstantBuffer"(i32 0, i32 0)
// CHECK-NEXT:    %[[C:[0-9]+]] = getelementptr i32, i32 addrspace(1)* %[[CB]], i32 3
// CHECK-NEXT:    call i32 @_Z22atomicCounterIncrementPU8CLglobalj(i32 addrspace(1)* %[[C]])
// CHECK:         %[[DB:[0-9]+]] = call i32 addrspace(1)* @"VEM::GetDriverConstantBuffer"(i32 0, i32 0)
// CHECK-NEXT:    %[[D:[0-9]+]] = getelementptr i32, i32 addrspace(1)* %[[DB]], i32 4
// CHECK-NEXT:    call i32 @_Z13atomicCounterPU8CLglobalj(i32 addrspace(1)* %[[D]])
// CHECK:         %[[EB:[0-9]+]] = call i32 addrspace(1)* @"VEM::GetDriverConstantBuffer"(i32 0, i32 0)
// CHECK-NEXT:    %[[E:[0-9]+]] = getelementptr i32, i32 addrspace(1)* %[[EB]], i32 5
// CHECK-NEXT:    call i32 @_Z13atomicCounterPU8CLglobalj(i32 addrspace(1)* %[[E]])
// CHECK:         ret void
