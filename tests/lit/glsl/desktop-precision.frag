// Desktop GLSL takes precision qualifiers for portability only (GLSL 4.30
// section 4.7.2: no effect on how values are stored or operated on), so a
// desktop fragment shader computes at full width whatever it writes and
// whatever defaults the driver gives for GLSL ES: 32-bit integer division,
// conversions and shifts, float conversions and texture results without
// "mediumPrecision". The same shader as GLSL ES 3.00 keeps its mediump
// rules: 16-bit integer results, relaxed float operations and sampling.
// RUN: %pxc %s --print-ir=translation | FileCheck %s --check-prefix=DESK
// RUN: sed -e 's/^#version 430$/#version 300 es/' %s > %t.frag
// RUN: %pxc %t.frag --print-ir=translation | FileCheck %s --check-prefix=ESSL
#version 430
precision mediump float;
precision mediump int;
flat in int a;
flat in uint b;
in float f;
uniform sampler2D s;
layout(location = 0) out ivec4 o;
layout(location = 1) out vec4 c;
void main() {
  mediump int q = a / 7;
  o = ivec4(int(f), q, a << 20, int(b >> 1u));
  c = vec4(float(a)) + texture(s, vec2(f));
}

// DESK-LABEL: define void @glsl_main()
// DESK-NOT:   i16
// DESK:       sdiv i32 %{{[0-9]+}}, 7
// DESK:       fptosi float %{{[0-9]+}} to i32
// DESK-NEXT:  load i32
// DESK-NEXT:  shl i32 %{{[0-9]+}}, 20
// DESK:       lshr i32 %{{[0-9]+}}, 1
// DESK-NEXT:  insertelement
// DESK:       sitofp i32 %{{[0-9]+}} to float{{$}}
// DESK:       call {{.*}} @_Z7texture25samplerImagePairLocal_s2dDv2_f(
// DESK-NOT:   mediumPrecision
// DESK-NOT:   i16
// DESK:       ret void

// ESSL-LABEL: define void @glsl_main()
// ESSL:       trunc i32 %{{[0-9]+}} to i16
// ESSL-NEXT:  sdiv i16 %{{[0-9]+}}, 7
// ESSL:       fptosi float %{{[0-9]+}} to i32
// ESSL-NEXT:  trunc i32 %{{[0-9]+}} to i16
// ESSL:       sitofp i32 %{{[0-9]+}} to float, !mediumPrecision
// ESSL:       call {{.*}} @"_Z9l:texture25samplerImagePairLocal_s2dDv2_f"(
// ESSL:       ret void
