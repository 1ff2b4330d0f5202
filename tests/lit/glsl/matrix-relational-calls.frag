// Matrix and vector-relational built-ins of the GLSL road: the std140
// matrix is read through "_Z12layoutStd430", the row_major one through
// "_Z9transpose"; matrix arithmetic calls the named matrix functions
// ("l:" forms for the mediump matrix), the relational functions and
// all/any/not their named forms ("l:" for the mediump integer vectors).
// After the first pipeline every one of them has a body and is inlined;
// only isnan, which the writer translates itself, stays declared, and the
// compile succeeds.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s --print-ir=first-pipeline | FileCheck %s --check-prefix=PIPE
// RUN: %pxc %s
#version 310 es
precision highp float;
struct S {
  vec3 a;
  float b;
  mat2 m;
};
layout(std140) uniform U {
  mat3x2 m32;
  S s140;
};
layout(std430, row_major) buffer B {
  mat3x2 rm;
  S s430;
};
uniform vec3 v;
uniform vec4 w;
uniform mediump vec4 mw;
uniform ivec3 iv;
uniform uvec3 uv3;
layout(location = 0) out vec4 color;
void main() {
  mat3x2 m = m32;
  vec2 r = m * v + rm * v;
  mat3 p = outerProduct(v, v);
  p = p * transpose(p) - matrixCompMult(p, p);
  mat3 n = inverse(p) / determinant(p);
  mediump mat2 lm = mat2(mw);
  mediump mat2 lq = inverse(lm) * determinant(lm) + lm * lm;
  bool same = s140 == s430;
  bvec3 lt = lessThan(v, n * v);
  bvec3 ge = greaterThanEqual(iv, ivec3(1));
  bvec3 ue = notEqual(uv3, uvec3(2u));
  bvec4 nans = isnan(w);
  bvec4 infs = isinf(w);
  if (same && all(lt) && any(ge) && !all(not(ue)) && !any(nans) && !any(infs))
    color = vec4(r, lq[1]);
  else
    color = vec4(equal(v, n * v), 0.0);
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:       tail call %m3x2 @_Z12layoutStd43010m3x2std140(%m3x2std140
// CHECK:       tail call {{.*}}<2 x float> @_Z4fmul4m3x2Dv3_f(
// CHECK:       tail call %m3x2 @_Z9transpose4m2x3(%m2x3
// CHECK:       call %m3x3 @_Z12outerProductDv3_fDv3_f(
// CHECK:       call %m3x3 @_Z9transpose4m3x3(
// CHECK:       tail call %m3x3 @_Z4fmul4m3x34m3x3(
// CHECK:       call %m3x3 @_Z14matrixCompMult4m3x34m3x3(
// CHECK:       tail call %m3x3 @_Z4fsub4m3x34m3x3(
// CHECK:       call %m3x3 @_Z7inverse4m3x3(
// CHECK:       call {{.*}}float @_Z11determinant4m3x3(
// CHECK:       tail call %m3x3 @_Z4fdiv4m3x3f(
// CHECK:       call %m2x2 @"_Z9l:inverse4m2x2"(
// CHECK:       call {{.*}}float @"_Z13l:determinant4m2x2"(
// CHECK:       tail call %m2x2 @"_Z6l:fmul4m2x2f"(
// CHECK:       tail call %m2x2 @"_Z6l:fmul4m2x24m2x2"(
// CHECK:       tail call %m2x2 @"_Z6l:fadd4m2x24m2x2"(
// CHECK:       call <3 x i32> @_Z8lessThanDv3_fDv3_f(
// CHECK:       call <3 x i32> @"_Z18l:greaterThanEqualDv3_iDv3_i"(
// CHECK:       call <3 x i32> @"_Z10l:notEqualDv3_jDv3_j"(
// CHECK:       call <4 x i32> @_Z5isnanDv4_f(
// CHECK:       call <4 x i32> @_Z5isinfDv4_f(
// CHECK:       call i32 @_Z3allDv3_j(
// CHECK:       call i32 @_Z3anyDv3_j(
// CHECK:       call <3 x i32> @_Z3notDv3_j(
// CHECK:       call <3 x i32> @_Z5equalDv3_fDv3_f(
// CHECK:       ret void

// PIPE-NOT:    declare {{.*}}@"_Z{{[0-9]+}}l:
// PIPE-NOT:    declare {{.*}}@_Z{{[0-9]+}}{{[a-hj-z]}}
// PIPE-NOT:    declare {{.*}}@_Z{{[0-9]+}}i{{[a-rt-z]}}
// PIPE-NOT:    declare {{.*}}@_Z5isinf
