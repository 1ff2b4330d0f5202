// The relational, classification, select, bitselect and shuffle built-ins
// build through the whole road, on scalars and on every vector width, and so
// does every kernel of vector_math.cl that calls them.
// RUN: %pxc --fp64 %s 2>&1 | FileCheck %s
// RUN: %pxc --fp64 -c %s -o %t.bc
// RUN: %pxopt -passes='builtins-writer<fast-math=0>' -print-pending-builtins %t.bc -S 2>&1 | FileCheck %s --check-prefix=LOWERED --implicit-check-not=pending
// RUN: %pxc %S/../../bench/ocl_kernels/vector_math.cl 2>&1 | FileCheck %s --check-prefix=BENCH

// CHECK: kernel 0 choose
// CHECK: kernel 1 classify
// CHECK: kernel 2 compare
// CHECK: kernel 3 permute
// CHECK-NOT: was not written

// LOWERED-DAG: define private <4 x i32> @_Z5isnanDv4_f(
// LOWERED-DAG: define private i32 @_Z8isnormald(
// LOWERED-DAG: define private <2 x i64> @_Z7signbitDv2_d(
// LOWERED-DAG: define private <8 x i32> @_Z13islessgreaterDv8_fS_(
// LOWERED-DAG: define private <16 x i8> @_Z7shuffleDv16_hS_(
// LOWERED-DAG: define private <4 x float> @_Z8shuffle2Dv2_fS_Dv4_j(
// LOWERED-DAG: define private <3 x i32> @_Z6selectDv3_iS_Dv3_j(
// LOWERED-DAG: define private i64 @_Z9bitselectlll(

// BENCH: kernel 2 distances
// BENCH-NOT: was not written
// BENCH: hwProgram compiled

kernel void classify(global int *out, global const float4 *f, global const double2 *d) {
  size_t i = get_global_id(0);
  int4 n = isnan(f[i]) | isinf(f[i]) | isfinite(f[i]) | isnormal(f[i]) | signbit(f[i]);
  long2 s = signbit(d[i]) & isnormal(d[i]);
  out[i] = n.x + n.w + (int)s.y + isnormal(d[i].x) + isinf(f[i].y);
}

kernel void compare(global int8 *out, global const float8 *a, global const float8 *b) {
  size_t i = get_global_id(0);
  out[i] = isequal(a[i], b[i]) + isnotequal(a[i], b[i]) + isgreater(a[i], b[i]) +
           isgreaterequal(a[i], b[i]) + isless(a[i], b[i]) + islessequal(a[i], b[i]) +
           islessgreater(a[i], b[i]) + isordered(a[i], b[i]) + isunordered(a[i], b[i]);
}

kernel void choose(global int3 *out, global const int3 *a, global const uint3 *c,
                   global long *l) {
  size_t i = get_global_id(0);
  out[i] = select(a[i], a[i] + 1, c[i]) + (int3)(any(a[i]), all(a[i]), any(a[i].x));
  l[i] = bitselect(l[i], l[i] + 7, (long)0xff00ff);
}

// Masks known when the kernel is compiled: a lane picked at run time needs
// a dynamic vector index, which the writer does not take.
kernel void permute(global uchar16 *o, global const uchar16 *in, global float4 *f,
                    global const float2 *g) {
  size_t i = get_global_id(0);
  o[i] = shuffle(in[i], (uchar16)(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 0xfc));
  const uint4 m = (uint4)(3, 0xfffffff1u, 2, 4);
  f[i] = shuffle2(g[i], g[i] * 2.0f, m) + shuffle(f[i], m);
}
