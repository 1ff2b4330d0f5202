// Built-in calls by name and in the canonical texture form, at high and
// at medium precision: a lookup is named for its kind ("l:" before the name
// below high precision) and takes sampler, coordinate, gradients, offset,
// gather component, then level of detail and sample index; a texel fetch
// without a level passes 0 for it. sin has no medium-precision name, exp2
// and atan2 have one; round is the compiler's own; the operations that
// are one intrinsic become it. (The compile itself fails while the bodies
// of some of these built-ins are pending; the module is printed first.)
// RUN: %pxc %s --print-ir=translation > %t.high.ll 2>/dev/null || true
// RUN: FileCheck %s --check-prefixes=CHECK,HIGH < %t.high.ll
// RUN: sed -e 's/highp/mediump/g' %s > %t.frag
// RUN: %pxc %t.frag --print-ir=translation > %t.medium.ll 2>/dev/null || true
// RUN: FileCheck %s --check-prefixes=CHECK,MEDIUM < %t.medium.ll
#version 320 es
precision highp float;
precision highp int;
uniform highp sampler2D s;
uniform highp sampler2DShadow shadow;
uniform highp sampler2DMS ms;
uniform highp vec2 uv;
uniform highp vec3 p3;
uniform highp float lod;
uniform highp float x;
uniform highp float y;
uniform highp int index;
uniform highp uvec3 ua;
uniform highp uvec3 ub;
layout(location = 0) out highp vec4 colour;
void main() {
  highp vec4 t = texture(s, uv);
  t += textureProj(s, p3);
  t += textureLodOffset(s, uv, lod, ivec2(1, 2));
  t += textureGradOffset(s, uv, vec2(x), vec2(y), ivec2(3, 4));
  t += texelFetch(s, ivec2(index), 2);
  t += texelFetch(ms, ivec2(index), index);
  t += textureGather(s, uv, 1);
  t += textureGatherOffset(s, uv, ivec2(index), 2);
  t.x += texture(shadow, p3);
  t.xy += vec2(textureSize(s, 0));
  highp float f = sin(x) + exp2(y) + atan(x, y) + round(x);
  highp int e;
  f += frexp(x, e);
  uvec3 carry;
  uvec3 sum = uaddCarry(ua, ub, carry);
  uvec3 msb, lsb;
  umulExtended(ua, ub, msb, lsb);
  f += min(x, y) + clamp(x, 0.0, y) + float(floatBitsToInt(x)) + float(packSnorm2x16(uv));
  colour = t + vec4(f, mix(vec3(x), vec3(y), bvec3(index > 0)) + vec3(sum + carry + msb + lsb));
}

// CHECK-LABEL: define void @glsl_main()
// HIGH:       call {{.*}} @_Z7texture25samplerImagePairLocal_s2dDv2_f(%samplerImagePairLocal_s2d %{{[0-9]+}}, <2 x float> %{{[0-9]+}})
// MEDIUM:     call {{.*}} @"_Z9l:texture25samplerImagePairLocal_s2dDv2_f"(
// CHECK:      %[[P:[0-9]+]] = shufflevector <3 x float> %{{[0-9]+}}, <3 x float> undef, <4 x i32> <i32 0, i32 1, i32 undef, i32 2>
// HIGH-NEXT:  call {{.*}} @_Z11textureProj25samplerImagePairLocal_s2dDv4_f(%samplerImagePairLocal_s2d %{{[0-9]+}}, <4 x float> %[[P]])
// MEDIUM-NEXT: call {{.*}} @"_Z13l:textureProj25samplerImagePairLocal_s2dDv4_f"(%samplerImagePairLocal_s2d %{{[0-9]+}}, <4 x float> %[[P]])
// HIGH:       call {{.*}} @_Z16textureLodOffset25samplerImagePairLocal_s2dDv2_fDv2_jf(%samplerImagePairLocal_s2d %{{[0-9]+}}, <2 x float> %{{[0-9]+}}, <2 x i32> <i32 1, i32 2>, float %{{[0-9]+}})
// MEDIUM:     call {{.*}} @"_Z18l:textureLodOffset25samplerImagePairLocal_s2dDv2_fDv2_jf"(%samplerImagePairLocal_s2d %{{[0-9]+}}, <2 x float> %{{[0-9]+}}, <2 x i32> <i32 1, i32 2>, float %{{[0-9]+}})
// CHECK:      textureGradOffset25samplerImagePairLocal_s2dDv2_fDv2_fDv2_fDv2_i{{"?}}(%samplerImagePairLocal_s2d %{{[0-9]+}}, <2 x float> %{{[0-9]+}}, <2 x float> %{{[0-9]+}}, <2 x float> %{{[0-9]+}}, <2 x i32> <i32 3, i32 4>)
// HIGH:       call {{.*}} @_Z10texelFetch25samplerImagePairLocal_s2dDv2_ii(%samplerImagePairLocal_s2d %{{[0-9]+}}, <2 x i32> %{{[0-9]+}}, i32 2)
// MEDIUM:     call {{.*}} @"_Z12l:texelFetch25samplerImagePairLocal_s2dDv2_ii"(%samplerImagePairLocal_s2d %{{[0-9]+}}, <2 x i32> %{{[0-9]+}}, i32 2)
// CHECK:      texelFetch27samplerImagePairLocal_s2dMSDv2_iij{{"?}}(%samplerImagePairLocal_s2dMS %{{[0-9]+}}, <2 x i32> %{{[0-9]+}}, i32 0, i32 %{{[0-9]+}})
// HIGH:       call {{.*}} @_Z13textureGather25samplerImagePairLocal_s2dDv2_fi(%samplerImagePairLocal_s2d %{{[0-9]+}}, <2 x float> %{{[0-9]+}}, i32 1)
// MEDIUM:     call {{.*}} @"_Z15l:textureGather25samplerImagePairLocal_s2dDv2_fi"(
// CHECK:      textureGatherOffset25samplerImagePairLocal_s2dDv2_fDv2_ii{{"?}}(%samplerImagePairLocal_s2d %{{[0-9]+}}, <2 x float> %{{[0-9]+}}, <2 x i32> %{{[0-9]+}}, i32 2)
// HIGH:       call {{.*}} float @_Z7texture26samplerImagePairLocal_s2dSDv3_f(
// MEDIUM:     call {{.*}} float @"_Z9l:texture26samplerImagePairLocal_s2dSDv3_f"(
// CHECK:      call <2 x i32> @_Z11textureSize25samplerImagePairLocal_s2di(%samplerImagePairLocal_s2d %{{[0-9]+}}, i32 0)
// CHECK:      call {{.*}} float @_Z10native_sinf(float
// HIGH:       call {{.*}} float @_Z4exp2f(float
// MEDIUM:     call {{.*}} float @"_Z6l:exp2f"(float
// HIGH:       call {{.*}} float @_Z5atan2ff(float
// MEDIUM:     call {{.*}} float @"_Z7l:atan2ff"(float
// CHECK:      call {{.*}} float @"VEM::fast_roundf"(float
// HIGH:       call {{.*}} float @_Z5frexpfPi(float %{{[0-9]+}}, i32* %[[E:[0-9]+]])
// MEDIUM:     call {{.*}} float @"_Z7l:frexpfPi"(float %{{[0-9]+}}, i32* %[[E:[0-9]+]])
// CHECK-NEXT: load i32, i32* %[[E]]
// CHECK-COUNT-3: call { i32, i1 } @llvm.uadd.with.overflow.i32(
// CHECK:      store <3 x i32> %{{[0-9]+}}, <3 x i32>* %{{[0-9]+}}
// CHECK:      %[[HI:[0-9]+]] = tail call <3 x i32> @llvm.zyt.umulh.v3i32(
// CHECK-NEXT: store <3 x i32> %[[HI]]
// CHECK-NEXT: %[[LO:[0-9]+]] = tail call <3 x i32> @llvm.zyt.umull.v3i32(
// CHECK-NEXT: store <3 x i32> %[[LO]]
// CHECK:      call {{.*}} float @llvm.minnum.f32(
// CHECK:      %[[LOW:[0-9]+]] = call {{.*}} float @llvm.maxnum.f32(float %{{[0-9]+}}, float 0.000000e+00)
// CHECK-NEXT: call {{.*}} float @llvm.minnum.f32(float %[[LOW]],
// CHECK:      bitcast float %{{[0-9]+}} to i32
// CHECK:      call i32 @llvm.zyt.packscale.v2f32(<2 x float> %{{[0-9]+}}, i32 16)
// CHECK:      %[[PICK:[0-9]+]] = icmp ne <3 x i32> %{{[0-9]+}}, zeroinitializer
// CHECK-NEXT: select {{.*}}<3 x i1> %[[PICK]], <3 x float> %[[Y:[0-9]+]], <3 x float> %[[X:[0-9]+]]

// Each lookup has a declaration of its own; named built-ins carry their
// number.
// CHECK: declare <4 x float> @{{"?}}_Z{{[0-9]+}}{{(l:)?}}texture25samplerImagePairLocal_s2dDv2_f{{"?}}(%samplerImagePairLocal_s2d, <2 x float>) #[[LOOKUP:[0-9]+]]
// CHECK: declare !GLSL.BuiltinID ![[SIN:[0-9]+]] float @_Z10native_sinf(float) #[[PURE:[0-9]+]]
// CHECK: attributes #[[LOOKUP]] = { alwaysinline convergent nounwind readonly }
// CHECK: attributes #[[PURE]] = { nounwind readnone }
// CHECK: ![[SIN]] = !{i32 2}
