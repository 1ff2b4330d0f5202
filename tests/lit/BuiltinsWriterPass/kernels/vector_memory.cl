// Vector loads and stores and asynchronous copies; OpenCL C 2.0 passes
// generic pointers. clang writes as_type itself, as a bit-cast: no call.
// RUN: %pending_builtins | FileCheck %s --implicit-check-not=pending
// CHECK: pending _Z6vload4mPU3AS4Kf: OpenCLMemoryBuiltins[4] "/^vloada?(_half)?[0-9]*" CL_vload vector-memory
// CHECK-NEXT: pending _Z7vstore4Dv4_fmPU3AS4f: OpenCLMemoryBuiltins[3] "/^vstore[0-9]*" CL_vstore vector-memory
// CHECK-NEXT: pending _Z10vload_halfmPU3AS4KDh: OpenCLMemoryBuiltins[4] "/^vloada?(_half)?[0-9]*" CL_vload vector-memory
// CHECK-NEXT: pending _Z15vstore_half_rtzfmPU3AS4Dh: OpenCLMemoryBuiltins[2] "/^vstorea?_half[0-9]*(_rt[ezpn])?" CL_vstore_half vector-memory
// CHECK-NEXT: pending _Z13vstorea_half2Dv2_fmPU3AS4Dh: OpenCLMemoryBuiltins[2] "/^vstorea?_half[0-9]*(_rt[ezpn])?" CL_vstore_half vector-memory
// CHECK-NEXT: pending _Z21async_work_group_copyPU3AS3fPU3AS1Kfm9ocl_event: OpenCLMemoryBuiltins[8] "async_work_group_copy" CL_async_work_group_copy async-copy
// CHECK-NEXT: pending _Z17wait_group_eventsiPU3AS49ocl_event: OpenCLMemoryBuiltins[7] "wait_group_events" CL_wait_group_events async-copy
// CHECK-NEXT: pending _Z8prefetchPU3AS1Kfm: OpenCLMemoryBuiltins[6] "prefetch" CL_prefetch async-copy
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
