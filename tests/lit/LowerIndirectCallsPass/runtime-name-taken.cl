// A module that already declares a runtime function with another type gets
// a cast handle for it. The finished bodies are kept from InstCombine, so
// the lowering itself makes their calls through such handles direct: in the
// enqueue code and in the control-stream body alike.
// RUN: %pxc -c %s -cl-std=CL2.0 -o %t.bc
// RUN: %pxopt -passes=verify -S %t.bc -o %t.ll
// RUN: echo 'declare i32 @"::VEM:GetLowPart"(i32 addrspace(5)*)' >> %t.ll
// RUN: %pxopt -passes=lower-indirect-calls -S %t.ll | FileCheck %s

// CHECK-LABEL: define internal i32 @"::VEM:KernelEnqueue"(
// CHECK-NOT: bitcast {{.*}} @"::VEM:GetLowPart"
// CHECK: call i32 @"::VEM:GetLowPart"(i32 addrspace(5)* %
// CHECK-NOT: bitcast {{.*}} @"::VEM:GetLowPart"
// CHECK-LABEL: define void @"::VEM::CBUF_WriteCtrlStream"(
// CHECK-NOT: bitcast {{.*}} @"::VEM:GetLowPart"
// CHECK: call i32 @"::VEM:GetLowPart"(i32 addrspace(5)* %
// CHECK-NOT: bitcast {{.*}} @"::VEM:GetLowPart"
// CHECK: {{^}}}

kernel void parent(global uint *p, int n) {
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(10, 4),
                 ^{ p[get_global_id(0)] = n; });
}
