// Vector loads and stores and asynchronous copies get their bodies; OpenCL
// C 2.0 passes generic pointers. clang writes as_type itself, as a bit-cast:
// no call.
// RUN: %pending_builtins -S | FileCheck %s --implicit-check-not=pending \
// RUN:   --implicit-check-not="declare spir_func"
// CHECK-DAG: define private spir_func <4 x float> @_Z6vload4mPU3AS4Kf(
// CHECK-DAG: define private spir_func void @_Z7vstore4Dv4_fmPU3AS4f(
// CHECK-DAG: define private spir_func float @_Z10vload_halfmPU3AS4KDh(
// CHECK-DAG: define private spir_func void @_Z15vstore_half_rtzfmPU3AS4Dh(
// CHECK-DAG: define private spir_func void @_Z13vstorea_half2Dv2_fmPU3AS4Dh(
// CHECK-DAG: define private spir_func %opencl.event_t* @_Z21async_work_group_copyPU3AS3fPU3AS1Kfm9ocl_event(
// CHECK-DAG: define private spir_func void @_Z17wait_group_eventsiPU3AS49ocl_event(
// CHECK-DAG: define private spir_func void @_Z8prefetchPU3AS1Kfm(
kernel void memory(global float *p, global half *h, global uint4 *u, local float *l) {
  float4 v = vload4(0, p);
  vstore4(v, 1, p);
  float f = vload_half(0, h);
  vstore_half_rtz(f, 1, h);
  vstorea_half2(v.xy, 1, h);
  u[0] = as_uint4(v);
  p[8] = as_float(u[1].x);
  event_t e = async_work_group_copy(l, p, 16, 0);
  wait_group_events(1, &e);
  prefetch(p, 16);
}
