// Unsigned constructors from floating values convert with fptoui, whether
// the value is a scalar, a vector or a matrix component; in medium
// precision the result is narrowed to 16 bits without sign (trunc to i16,
// zext). Signed ones from matrix components use fptosi and sext.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 310 es
precision highp float;
uniform highp float hf;
uniform mediump float mf;
uniform highp vec2 hv;
uniform mediump vec2 mv;
uniform highp mat2 hm;
uniform mediump mat2 mm;
layout(location = 0) out highp uvec4 o;
layout(location = 1) out highp ivec2 p;
void main() {
  highp uint a = uint(hf);
  mediump uint b = uint(mf);
  highp uvec2 c = uvec2(hv);
  mediump uvec2 d = uvec2(mv);
  highp uvec4 e = uvec4(hm);
  mediump uvec4 f = uvec4(mm);
  mediump ivec2 g = ivec2(mm);
  o = uvec4(a, b, c + d) + e + f;
  p = g;
}

// CHECK-LABEL: define void @glsl_main()
// uint(hf), uint(mf)
// CHECK:         %[[HF:[0-9]+]] = load float
// CHECK-NEXT:    fptoui float %[[HF]] to i32
// CHECK-NEXT:    %[[MF:[0-9]+]] = load float
// CHECK-NEXT:    %[[MFU:[0-9]+]] = fptoui float %[[MF]] to i32
// CHECK-NEXT:    %[[MF16:[0-9]+]] = trunc i32 %[[MFU]] to i16
// CHECK-NEXT:    zext i16 %[[MF16]] to i32
// uvec2(hv), uvec2(mv)
// CHECK-NEXT:    %[[HV:[0-9]+]] = load <2 x float>
// CHECK-NEXT:    fptoui <2 x float> %[[HV]] to <2 x i32>
// CHECK-NEXT:    %[[MV:[0-9]+]] = load <2 x float>
// CHECK-NEXT:    %[[MVU:[0-9]+]] = fptoui <2 x float> %[[MV]] to <2 x i32>
// CHECK-NEXT:    %[[MV16:[0-9]+]] = trunc <2 x i32> %[[MVU]] to <2 x i16>
// CHECK-NEXT:    zext <2 x i16> %[[MV16]] to <2 x i32>
// uvec4(hm): four components, none narrowed.
// CHECK-NEXT:    load %m2x2
// CHECK-NOT:     fptosi
// CHECK-NOT:     trunc
// CHECK-COUNT-4: fptoui float %{{[0-9]+}} to i32
// CHECK-NOT:     trunc
// CHECK:         insertelement <4 x i32> %{{[0-9]+}}, i32 %{{[0-9]+}}, i32 3
// uvec4(mm): each component narrowed without sign.
// CHECK-NEXT:    load %m2x2
// CHECK-NOT:     fptosi
// CHECK-COUNT-4: fptoui float %{{[0-9]+}} to i32
// CHECK-NEXT:    %[[U16:[0-9]+]] = trunc i32 %{{[0-9]+}} to i16
// CHECK-NEXT:    zext i16 %[[U16]] to i32
// CHECK:         insertelement <4 x i32> %{{[0-9]+}}, i32 %{{[0-9]+}}, i32 3
// ivec2(mm): signed, narrowed with sign.
// CHECK-NEXT:    load %m2x2
// CHECK:         fptosi float %{{[0-9]+}} to i32
// CHECK-NEXT:    %[[S16:[0-9]+]] = trunc i32 %{{[0-9]+}} to i16
// CHECK-NEXT:    sext i16 %[[S16]] to i32
// CHECK-NOT:     fptoui
// CHECK:         ret void
