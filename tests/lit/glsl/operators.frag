// Arithmetic and bitwise operators pick their instruction by the first
// operand's type: signed division, remainder and shift for int, unsigned
// ones for uint, the floating forms for float. A highp int division is one
// sdiv on 32 bits. A matrix operand turns the operator into a tail call of
// the named matrix function ("_Z4fmul" + the mangled operand types), declared
// alwaysinline. Compound assignments store the result; an increment adds 1
// and a decrement adds -1.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 430
uniform highp int i;
uniform highp int j;
uniform highp uint u;
uniform highp uint v;
uniform float f;
uniform float g;
uniform mat2 m;
uniform vec2 w;
layout(location = 0) out vec4 color;
layout(location = 1) out highp ivec4 ints;
layout(location = 2) out highp uvec2 uints;
void main() {
  highp int q = i / j;
  highp int r = i % j;
  highp int s = i >> j;
  highp uint t = u / v;
  highp uint x = u % v;
  highp uint y = u >> v;
  highp int k = (i & j) | (i ^ j) << 2;
  float z = f * g - f / g + f;
  vec2 p = m * w;
  highp int n = i;
  n += j;
  n++;
  --n;
  ints = ivec4(q, r, s, k) + ivec4(n);
  uints = uvec2(t + x, y);
  color = vec4(z, p, 1.0);
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:         %[[I1:[0-9]+]] = load i32, i32 addrspace(10)* @_I9[[I:v[0-9a-f]+]]
// CHECK-NEXT:    %[[J1:[0-9]+]] = load i32, i32 addrspace(10)* @_I9[[J:v[0-9a-f]+]]
// CHECK-NEXT:    sdiv i32 %[[I1]], %[[J1]]
// CHECK:         srem i32
// CHECK:         ashr i32
// CHECK:         udiv i32
// CHECK:         urem i32
// CHECK:         lshr i32
// CHECK:         %[[AND:[0-9]+]] = and i32
// CHECK:         %[[XOR:[0-9]+]] = xor i32
// CHECK-NEXT:    %[[SHL:[0-9]+]] = shl i32 %[[XOR]], 2
// CHECK-NEXT:    or i32 %[[AND]], %[[SHL]]
// CHECK:         fmul {{.*}}float
// CHECK:         fdiv {{.*}}float
// CHECK-NEXT:    fsub {{.*}}float
// CHECK:         fadd {{.*}}float
// CHECK:         %[[M:[0-9]+]] = load %m2x2, %m2x2 addrspace(10)*
// CHECK-NEXT:    %[[W:[0-9]+]] = load <2 x float>
// CHECK-NEXT:    tail call {{.*}}<2 x float> @_Z4fmul4m2x2Dv2_f(%m2x2 %[[M]], <2 x float> %[[W]])
// n += j; n++; --n
// CHECK:         %[[N0:[0-9]+]] = load i32, i32 addrspace(10)* @_I9[[I]]
// CHECK-NEXT:    %[[J2:[0-9]+]] = load i32, i32 addrspace(10)* @_I9[[J]]
// CHECK-NEXT:    %[[N1:[0-9]+]] = add i32 %[[N0]], %[[J2]]
// CHECK-NEXT:    %[[N2:[0-9]+]] = add i32 %[[N1]], 1
// CHECK-NEXT:    add i32 %[[N2]], -1
// CHECK-NOT:     sub i32
// CHECK:         ret void

// CHECK: declare <2 x float> @_Z4fmul4m2x2Dv2_f(%m2x2, <2 x float>) #[[INLINE:[0-9]+]]
// CHECK: attributes #[[INLINE]] = { alwaysinline }
