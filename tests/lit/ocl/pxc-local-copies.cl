// Kernels whose copies into local memory become block copies, through the
// OpenCL pipeline up to the writer (verified after every pass): the
// unrolled inner loop of the tiled multiply becomes one interleaved dot
// product of eight pairs, and with coefficient updates the table copy
// moves into the kernel's task. The cooperative copy of the first kernel
// stays: the local-id query is shared with kernels of other sizes, so its
// range is the widest; alone in its program (below) it becomes one
// asynchronous copy of 64 elements.
// RUN: %pxc -c %S/../../bench/ocl_kernels/local_copies.cl -o %t.bc
// RUN: pxopt -passes='opencl-pipeline<no-writer>' -S %t.bc | FileCheck %s
// RUN: pxopt -coefficient-update -passes='opencl-pipeline<no-writer>' -S %t.bc | FileCheck %s --check-prefix=TASK
// RUN: %pxc -c %s -o %t.alone.bc
// RUN: pxopt -passes='opencl-pipeline<no-writer>' -S %t.alone.bc | FileCheck %s --check-prefix=ALONE

// ALONE-LABEL: define {{.*}}void @reverse_tile(
// ALONE:         call i32 @llvm.zyt.asynccopy.p3f32.p1f32(float addrspace(3)* {{.*}}, float addrspace(1)* {{.*}}, i32 64)
// ALONE-NOT:     store float {{.*}} addrspace(3)*
// ALONE:         ret void
__attribute__((reqd_work_group_size(64, 1, 1)))
kernel void reverse_tile(global const float *in, global float *out) {
  local float tile[64];
  int lid = get_local_id(0);
  int group = get_group_id(0);
  tile[lid] = in[group * 64 + lid];
  barrier(CLK_LOCAL_MEM_FENCE);
  out[group * 64 + lid] = tile[63 - lid];
}

// CHECK-LABEL: define {{.*}}void @matmul_pairs(
// CHECK:         call <2 x float> @__builtin_VEM_interleavedDotF8(<8 x float>
// CHECK-NOT:     @_Z3fmafff
// CHECK:         ret void

// TASK-LABEL: define {{.*}}void @filter_rows(
// TASK-NEXT:  entry:
// TASK-NEXT:    call void @__VEM_CoefficientUpdateTask_filter_rows(
// TASK-NOT:     asynccopy
// TASK:         ret void
// TASK:       define {{.*}}void @__VEM_CoefficientUpdateTask_filter_rows(
// TASK:         call i32 @llvm.zyt.asynccopy
