// vloadn/vstoren of narrow elements in global memory at offset 0 move to
// their burst variants; other offsets, address spaces and element widths,
// and the rounding-mode half stores, stay.
// RUN: %pxc -c %s -cl-std=CL1.2 -o %t.bc
// RUN: llvm-dis %t.bc -o - | %pxopt -passes=simplify-ocl-lib-functions -S | FileCheck %s

// CHECK-LABEL: define {{.*}}@narrow(
// CHECK: call {{.*}}<4 x i8> @[[LB4:_Z12vload_burst4[^(]*]](i64 {{(noundef )?}}0,
// CHECK: call {{.*}}<4 x i8> @_Z6vload4{{[^(]*}}(i64 {{(noundef )?}}%
// CHECK: call {{.*}}<4 x i8> @_Z6vload4{{[^(]*}}(i64 {{(noundef )?}}1,
// CHECK: call {{.*}}<4 x i8> @[[LB4]](i64 {{(noundef )?}}0,
// CHECK: call {{.*}}<8 x i16> @_Z12vload_burst8{{[^(]*}}(i64 {{(noundef )?}}0,
// CHECK: call {{.*}}void @_Z13vstore_burst4{{[^(]*}}(<4 x i8> {{.*}}, i64 {{(noundef )?}}0,
// CHECK: call {{.*}}void @_Z7vstore4{{[^(]*}}(<4 x i8> {{(noundef )?}}zeroinitializer, i64 {{(noundef )?}}%
kernel void narrow(global char *c, global short *s, ulong i) {
  char4 a = vload4(0, c);
  char4 b = vload4(i, c);
  char4 d = vload4(1, c);
  char4 e = vload4(0, c);
  short8 f = vload8(0, s);
  vstore4(a + b + d + e + convert_char4(f.lo), 0, c);
  vstore4((char4)(0), i, c);
}

// CHECK-LABEL: define {{.*}}@left_alone(
// CHECK-NOT: _burst
// CHECK: ret void
kernel void left_alone(global int *g, local char *l, global half *h, global float *out) {
  int4 a = vload4(0, g);
  char4 b = vload4(0, l);
  float4 c = vload_half4(0, h);
  vstore_half4_rtz(c, 0, h);
  vstore_half4(c, 0, h);
  out[0] = a.x + b.x + c.x;
}

// The old declaration stays beside the burst one.
// CHECK-DAG: declare {{.*}}<4 x i8> @_Z6vload4
// CHECK-DAG: declare {{.*}}<4 x i8> @[[LB4]](
