// Atomic counters address the driver's constant buffer of their binding:
// "VEM::GetDriverConstantBuffer"(0, 2 x the binding's position) indexed by
// the offset in words, plus the index scaled by the counters each index
// step passes over (3 for the outer index of g[2][3]). After the first
// pipeline the counter functions are atomic instructions on those
// addresses.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s --print-ir=first-pipeline | FileCheck %s --check-prefix=PIPE
// RUN: %pxc %s
#version 430
layout(local_size_x = 8) in;
layout(binding = 0, offset = 8) uniform atomic_uint c[4];
layout(binding = 0, offset = 0) uniform atomic_uint d;
layout(binding = 0, offset = 24) uniform atomic_uint g[2][3];
layout(std430, binding = 1) buffer Out {
  uint v[];
};
uniform int i;
uniform int j;
void main() {
  v[0] = atomicCounterIncrement(c[i]);
  v[1] = atomicCounterDecrement(d);
  v[2] = atomicCounter(c[2]);
  v[3] = atomicCounterIncrement(g[i][j]);
}

// CHECK-LABEL: define void @glsl_main()
// CHECK-NEXT:    %[[I:[0-9]+]] = load i32, i32 addrspace(10)* @_I9[[IVAR:v[0-9a-f]+]]
// CHECK-NEXT:    %[[CB:[0-9]+]] = call i32 addrspace(1)* @"VEM::GetDriverConstantBuffer"(i32 0, i32 0)
// CHECK-NEXT:    %[[C:[0-9]+]] = getelementptr i32, i32 addrspace(1)* %[[CB]], i32 2
// CHECK-NEXT:    %[[CI:[0-9]+]] = getelementptr i32, i32 addrspace(1)* %[[C]], i32 %[[I]]
// CHECK-NEXT:    call i32 @_Z22atomicCounterIncrementPU8CLglobalj(i32 addrspace(1)* %[[CI]])
// CHECK:         %[[DB:[0-9]+]] = call i32 addrspace(1)* @"VEM::GetDriverConstantBuffer"(i32 0, i32 0)
// CHECK-NEXT:    %[[D:[0-9]+]] = getelementptr i32, i32 addrspace(1)* %[[DB]], i32 0
// CHECK-NEXT:    call i32 @_Z22atomicCounterDecrementPU8CLglobalj(i32 addrspace(1)* %[[D]])
// CHECK:         %[[C2B:[0-9]+]] = call i32 addrspace(1)* @"VEM::GetDriverConstantBuffer"(i32 0, i32 0)
// CHECK-NEXT:    %[[C2:[0-9]+]] = getelementptr i32, i32 addrspace(1)* %[[C2B]], i32 2
// CHECK-NEXT:    %[[C22:[0-9]+]] = getelementptr i32, i32 addrspace(1)* %[[C2]], i32 2
// CHECK-NEXT:    call i32 @_Z13atomicCounterPU8CLglobalj(i32 addrspace(1)* %[[C22]])
// CHECK:         %[[J:[0-9]+]] = load i32, i32 addrspace(10)*
// CHECK-NEXT:    %[[I2:[0-9]+]] = load i32, i32 addrspace(10)* @_I9[[IVAR]]
// CHECK-NEXT:    %[[GB:[0-9]+]] = call i32 addrspace(1)* @"VEM::GetDriverConstantBuffer"(i32 0, i32 0)
// CHECK-NEXT:    %[[G:[0-9]+]] = getelementptr i32, i32 addrspace(1)* %[[GB]], i32 6
// CHECK-NEXT:    %[[ROW:[0-9]+]] = mul i32 %[[I2]], 3
// CHECK-NEXT:    %[[GI:[0-9]+]] = getelementptr i32, i32 addrspace(1)* %[[G]], i32 %[[ROW]]
// CHECK-NEXT:    %[[GIJ:[0-9]+]] = getelementptr i32, i32 addrspace(1)* %[[GI]], i32 %[[J]]
// CHECK-NEXT:    call i32 @_Z22atomicCounterIncrementPU8CLglobalj(i32 addrspace(1)* %[[GIJ]])
// CHECK:         ret void

// PIPE-LABEL: define void @glsl_main()
// PIPE:         %[[CB:[0-9]+]] = call i32 addrspace(1)* @"VEM::GetDriverConstantBuffer"(i32 0, i32 0)
// PIPE:         atomicrmw add i32 addrspace(1)* %{{[0-9]+}}, i32 1 monotonic
// PIPE:         atomicrmw sub i32 addrspace(1)* %[[CB]], i32 1 monotonic
// PIPE:         load atomic i32, i32 addrspace(1)* %{{[0-9]+}} monotonic
// PIPE:         atomicrmw add i32 addrspace(1)* %{{[0-9]+}}, i32 1 monotonic
// PIPE-NOT:     call i32 @_Z
// PIPE:         ret void
