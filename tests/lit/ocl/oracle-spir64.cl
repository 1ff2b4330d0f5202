// Stock clang on spir64, with our declaration text and name-based address
// space mangling, gives the same kernel signatures, kernel_arg_* metadata and
// callee names as our compile.
// RUN: %pxc --print-builtin-declarations > %t.h
// RUN: %pxc %s -cl-std=CL2.0 -o %t.bc
// RUN: llvm-dis %t.bc -o - | FileCheck %s
// RUN: clang -cc1 -triple spir64 -cl-std=CL2.0 -O2 -disable-llvm-passes -fdeclare-opencl-builtins \
// RUN:   -cl-kernel-arg-info -D__ALLB -D__OPENCL_VERSION__=200 -faddress-space-map-mangling=no \
// RUN:   -include %t.h -emit-llvm -o - %s | FileCheck %s

// CHECK: define{{.*}} spir_kernel void @k(i32 addrspace(1)* noundef %a, i32 addrspace(1)* noundef %p, float addrspace(1)* noundef %f, i32 addrspace(3)* noundef %l)
// CHECK-SAME: !kernel_arg_addr_space ![[AS:[0-9]+]] !kernel_arg_access_qual ![[AQ:[0-9]+]] !kernel_arg_type ![[TY:[0-9]+]] !kernel_arg_base_type ![[BT:[0-9]+]] !kernel_arg_type_qual ![[TQ:[0-9]+]]
// CHECK-DAG: @_Z20atomic_load_explicitPU9CLgenericVU7_Atomici12memory_order12memory_scope(
// CHECK-DAG: @_Z12atomic_storePU9CLgenericVU7_Atomicii(
// CHECK-DAG: @_Z18work_group_barrierj12memory_scope(
// CHECK-DAG: @_Z7barrieri(
// CHECK-DAG: @_Z9mem_fencei(
// CHECK-DAG: @_Z6vload4mPU9CLgenericKf(
// CHECK-DAG: @_Z10atomic_incPU8CLglobalVi(
// CHECK-DAG: @_Z6printfPU10CLconstantcz(
// CHECK-DAG: @_Z13get_global_idj(
// CHECK-DAG: ![[AS]] = !{i32 1, i32 1, i32 1, i32 3}
// CHECK-DAG: ![[AQ]] = !{!"none", !"none", !"none", !"none"}
// CHECK-DAG: ![[TY]] = !{!"atomic_int*", !"int*", !"float*", !"int*"}
// CHECK-DAG: ![[TQ]] = !{!"volatile", !"", !"const", !""}
// CHECK-DAG: !{!"a", !"p", !"f", !"l"}
kernel void k(global volatile atomic_int *a, global int *p, global const float *f,
              local int *l) {
  size_t i = get_global_id(0);
  int x = atomic_load_explicit(a, memory_order_acquire, memory_scope_device);
  atomic_store(a, x + 1);
  l[i] = x;
  work_group_barrier(CLK_LOCAL_MEM_FENCE, memory_scope_work_group);
  barrier(CLK_GLOBAL_MEM_FENCE);
  mem_fence(CLK_LOCAL_MEM_FENCE);
  float4 v = vload4(0, f);
  p[i] = (int)v.x + l[0];
  atomic_inc(p);
  printf("%d\n", x);
}
