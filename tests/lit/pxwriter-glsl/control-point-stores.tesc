// Every word of a per-vertex output is written, whatever the stored value
// is. A constant of one repeated word (a splat, zero) is a single immediate
// that all lanes read, so the store's lanes come from the stored type: a
// vec2 writes xy, a vec3 xyz, a vec4 xyzw, as a constant from the bank or a
// value in a register does. Past four words the store goes in parts of
// four, the address following each part. Patch outputs are moves, one per
// component.
// RUN: %pxc %s --print-ir=writer > %t.ll
// RUN: %pxopt -passes=px-writer -polyvex-listing %t.ll | FileCheck %s --implicit-check-not=problem: \
// RUN:   --implicit-check-not='cp.out.st 23:0.x(t'
#version 430
layout(vertices = 1) out;
layout(location = 0) in vec4 vIn[];
layout(location = 0) out vec2 splat2[];
layout(location = 1) out vec3 splat3[];
layout(location = 2) out vec4 splat4[];
layout(location = 3) out vec2 zero2[];
layout(location = 4) out vec2 const2[];
layout(location = 5) out vec3 const3[];
layout(location = 6) out vec4 const4[];
layout(location = 7) out vec2 var2[];
layout(location = 8) out vec3 var3[];
layout(location = 9) out vec4 var4[];
out Block { vec2 m2; vec4 m4; } block[];
layout(location = 12) out dvec4 zero8[];
layout(location = 16) patch out vec3 patch3;
layout(location = 17) patch out vec4 patch4;
void main() {
  gl_out[gl_InvocationID].gl_Position = vec4(0.25);
  splat2[gl_InvocationID] = vec2(1.0);
  splat3[gl_InvocationID] = vec3(2.0);
  splat4[gl_InvocationID] = vec4(3.0);
  zero2[gl_InvocationID] = vec2(0.0);
  const2[gl_InvocationID] = vec2(1.0, 2.0);
  const3[gl_InvocationID] = vec3(1.0, 2.0, 3.0);
  const4[gl_InvocationID] = vec4(1.0, 2.0, 3.0, 4.0);
  var2[gl_InvocationID] = vIn[gl_InvocationID].xy;
  var3[gl_InvocationID] = vIn[gl_InvocationID].xyz;
  var4[gl_InvocationID] = vIn[gl_InvocationID];
  block[gl_InvocationID].m2 = vec2(5.0);
  block[gl_InvocationID].m4 = vec4(6.0);
  zero8[gl_InvocationID] = dvec4(0.0);
  patch3 = vec3(7.0);
  patch4 = vec4(8.0);
}

// The first control point's stores, in the order of the shader.
// CHECK-LABEL: record 0 kernel "glsl_main"
// CHECK:      cp.out.base 0:[[CP:[0-9]+]].x(t4)
// CHECK-NEXT: cp.out.st 23:0.xyzw^0x6(t0), 0:[[CP]].xxxx(t4), 0:[[CP]].yyyy(t4), 15:0x3e800000.xxxx(t0)
// CHECK:      cp.out.st 23:0.xy^0x2(t0), {{.*}}, 15:0x3f800000.xxxx(t0)
// CHECK:      cp.out.st 23:0.xyz(t0), {{.*}}, 15:0x40000000.xxxx(t0)
// CHECK:      cp.out.st 23:0.xyzw^0x6(t0), {{.*}}, 15:0x40400000.xxxx(t0)
// CHECK:      cp.out.st 23:0.xy^0x2(t0), {{.*}}, 15:0x0.xxxx(t0)
// CHECK:      cp.out.st 23:0.xy^0x2(t0), {{.*}}, 2:0.xyxy(t0 b18)
// CHECK:      cp.out.st 23:0.xyz(t0), {{.*}}, 2:1.xyzx(t0 b18)
// CHECK:      cp.out.st 23:0.xyzw^0x6(t0), {{.*}}, 2:2.xyzw(t0 b18)
// CHECK:      cp.sp.ld 0:[[V2:[0-9]+]].xyzw
// CHECK:      cp.out.st 23:0.xy^0x2(t0), {{.*}}, 0:[[V2]].xyxy(t0)
// CHECK:      cp.sp.ld 0:[[V3:[0-9]+]].xyzw
// CHECK:      cp.out.st 23:0.xyz(t0), {{.*}}, 0:[[V3]].xyzx(t0)
// CHECK:      cp.sp.ld 0:[[V4:[0-9]+]].xyzw
// CHECK:      cp.out.st 23:0.xyzw^0x6(t0), {{.*}}, 0:[[V4]].xyzw(t0)
// CHECK:      cp.out.st 23:0.xy^0x2(t0), {{.*}}, 15:0x40a00000.xxxx(t0)
// CHECK:      cp.out.st 23:0.xyzw^0x6(t0), {{.*}}, 15:0x40c00000.xxxx(t0)
// CHECK:      cp.out.st 23:0.xyzw^0x6(t0), 0:[[LOW:[0-9]+]].xxxx(t4), 0:[[LOW]].yyyy(t4), 15:0x0.xxxx(t5)
// CHECK-NEXT: add.p 0:[[HIGH:[0-9]+]].x(t4), 0:[[HIGH]].y^0x2(t4), 0:[[LOW]].xxxx(t4), 0:[[LOW]].yyyy(t4), 15:0x10.xxxx(t5)
// CHECK-NEXT: cp.out.st 23:0.xyzw^0x6(t0), 0:[[HIGH]].xxxx(t4), 0:[[HIGH]].yyyy(t4), 15:0x0.xxxx(t5)
// CHECK:      cp.out.base
// CHECK:      mov 21:2.x(t0), 15:0x40e00000.xxxx(t0)
// CHECK-NEXT: mov 21:2.y^0x2(t0), 15:0x40e00000.xxxx(t0)
// CHECK-NEXT: mov 21:2.z^0x4(t0), 15:0x40e00000.xxxx(t0)
// CHECK-NEXT: mov 21:3.x(t0), 15:0x41000000.xxxx(t0)
// CHECK-NEXT: mov 21:3.y^0x2(t0), 15:0x41000000.xxxx(t0)
// CHECK-NEXT: mov 21:3.z^0x4(t0), 15:0x41000000.xxxx(t0)
// CHECK-NEXT: mov 21:3.w^0x6(t0), 15:0x41000000.xxxx(t0)
// CHECK-NEXT: ret
