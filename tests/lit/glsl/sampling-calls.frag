// Texture, image, query, derivative, interpolation and geometric built-ins
// of a desktop fragment shader after the first pipeline: each has become
// its "VEM::" call with nine operands (sampler, coordinates, offset, level
// or bias, two gradients, reference or component, sample, clamp -0.0), the
// image and atomic forms their own "VEM::" calls, the derivatives and dot
// products the llvm.zyt intrinsics; no built-in of these families is left
// declared, and the writer translates the rest. Implicit-level sampling and
// the interpolation calls are convergent; explicit levels, gradients and
// fetches are not. A desktop sampler2D samples at full precision, whatever
// the default a driver gives GLSL ES, so its forms are the exact ones.
// RUN: %pxc %s --print-ir=first-pipeline | FileCheck %s
// RUN: %pxc %s --print-ir=first-pipeline | FileCheck %s --check-prefix=LEFT
// RUN: %pxc %s
#version 430
layout(binding = 0) uniform sampler2D s2;
layout(binding = 1) uniform sampler2DShadow s2s;
layout(binding = 2) uniform samplerCubeArrayShadow sca;
layout(binding = 3) uniform sampler3D s3;
layout(binding = 4) uniform isampler2D is2;
layout(binding = 5) uniform sampler2DMS sms;
layout(binding = 6) uniform sampler2DArray s2a;
layout(binding = 0, rgba8) uniform readonly image2D img;
layout(binding = 1, r32ui) uniform uimage2D uimg;
layout(binding = 2, rgba16f) uniform writeonly image2D wimg;
in vec2 uv;
in vec4 p;
flat in ivec2 ip;
layout(location = 0) out vec4 color;
void main() {
  vec4 a = texture(s2, uv);
  a += texture(s2, uv, 0.5);
  a += textureLod(s2, uv, 1.0);
  a += textureProj(s2, p.xyz);
  a += textureOffset(s2, uv, ivec2(1, -1));
  a += textureGrad(s2, uv, vec2(0.1), vec2(0.2));
  a += texelFetch(s2, ip, 0);
  a += texelFetch(sms, ip, 3);
  a += textureGather(s2, uv, 1);
  a += textureGatherOffset(s2, uv, ivec2(1, 0));
  a += vec4(texture(s2s, p.xyz));
  a += vec4(textureProj(s2s, p));
  a += vec4(texture(sca, p, 0.5));
  a += texture(s3, p.xyz);
  a += vec4(texture(is2, uv));
  a += texture(s2a, p.xyz);
  a += vec4(textureSize(s2, 0), textureQueryLod(s2, uv));
  a += imageLoad(img, ip);
  a += vec4(imageAtomicAdd(uimg, ip, 1u));
  a += vec4(imageAtomicCompSwap(uimg, ip, 1u, 2u));
  imageStore(wimg, ip, a);
  a += vec4(imageSize(img), 0.0, 0.0);
  a += dFdx(a) + dFdy(a) + fwidth(a);
  a += vec4(interpolateAtCentroid(uv), interpolateAtSample(uv, 2));
  a += vec4(interpolateAtOffset(uv, vec2(0.1)), 0.0, 0.0);
  a.xyz += reflect(a.xyz, p.xyz) + refract(a.xyz, p.xyz, 0.5) + faceforward(a.xyz, p.xyz, uv.xyy);
  color = a;
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:       call {{.*}}<4 x float> @"_Z61VEM::Sample.Offset._Z7texture25samplerImagePairLocal_s2dDv2_f{{[^"]*}}"(%samplerImagePairLocal_s2d %[[S2:[0-9]+]], <2 x float> %[[UV:[0-9]+]], i32 0, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, float 0.000000e+00, i32 0, float -0.000000e+00)
// CHECK:       call {{.*}} @"_Z67VEM::Sample.Offset.Bias._Z7texture{{[^"]*}}"(%samplerImagePairLocal_s2d %[[S2]], <2 x float> %[[UV]], i32 0, float 5.000000e-01,
// CHECK:       call {{.*}} @"_Z70VEM::Sample.Offset.LOD._Z10textureLod{{[^"]*}}"(%samplerImagePairLocal_s2d %[[S2]], <2 x float> %[[UV]], i32 0, float 1.000000e+00,
// CHECK:       call {{.*}} @"_Z71VEM::Sample.Offset.Proj._Z11textureProj{{[^"]*}}"(%samplerImagePairLocal_s2d %[[S2]], <4 x float>
// CHECK:       call {{.*}} @"_Z73VEM::Sample.Offset._Z13textureOffset{{[^"]*}}"(%samplerImagePairLocal_s2d %[[S2]], <2 x float> %[[UV]], <2 x i32> <i32 1, i32 -1>,
// CHECK:       call {{.*}} @"_Z81VEM::Sample.Offset.Grad._Z11textureGrad{{[^"]*}}"(%samplerImagePairLocal_s2d %[[S2]], <2 x float> %[[UV]], i32 0, float 0.000000e+00, <2 x float> <float 0x3FB99999A0000000, float 0x3FB99999A0000000>, <2 x float> <float 0x3FC99999A0000000, float 0x3FC99999A0000000>,
// CHECK:       call {{.*}} @"_Z74VEM::Sample.LOD.Offset.LOD._Z10texelFetch{{[^"]*}}"(%samplerImagePairLocal_s2d %[[S2]], <2 x i32> %[[IP:[0-9]+]], i32 0, i32 0,
// The multisample fetch carries its sample in slot 7.
// CHECK:       call {{.*}} @"_Z73VEM::Sample.LOD.Offset._Z10texelFetch27samplerImagePairLocal_s2dMS{{[^"]*}}"(%samplerImagePairLocal_s2dMS %{{[0-9]+}}, <2 x i32> %[[IP]], i32 0, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, float 0.000000e+00, i32 3, float -0.000000e+00)
// CHECK:       call {{.*}} @"_Z76VEM::Sample.Gather.Offset._Z13textureGather{{[^"]*}}"({{.*}}, i32 1, i32 0, float -0.000000e+00)
// CHECK:       call {{.*}} @"_Z86VEM::Sample.Gather.Offset._Z19textureGatherOffset{{[^"]*}}"(%samplerImagePairLocal_s2d %[[S2]], <2 x float> %[[UV]], <2 x i32> <i32 1, i32 0>,
// CHECK:       call {{.*}}float @"_Z66VEM::Sample.PCF.Offset._Z7texture26samplerImagePairLocal_s2dS{{[^"]*}}"(
// CHECK:       call {{.*}}float @"_Z71VEM::Sample.PCF.Offset._Z11textureProj26samplerImagePairLocal_s2dS{{[^"]*}}"(
// The cube-array shadow lookup takes its reference in slot 6.
// CHECK:       call {{.*}}float @"_Z72VEM::Sample.PCF.Offset.Comp._Z7texture26samplerImagePairLocal_scAS{{[^"]*}}"({{.*}}, float 5.000000e-01, i32 0, float -0.000000e+00)
// CHECK:       call <4 x i32> @"_Z62VEM::Sample.Offset._Z7texture26samplerImagePairLocal_is2d{{[^"]*}}"(
// CHECK:       call <2 x i32> @"_Z15VEM::SampleDim.25samplerImagePairLocal_s2di"(%samplerImagePairLocal_s2d %[[S2]], i32 0)
// CHECK:       call {{.*}} @"_Z76VEM::Sample.LDLOD.Offset._Z15textureQueryLod{{[^"]*}}"(
// CHECK:       call {{.*}} @"_Z33VEM::Sample.LOD.ImageLoad_s2d_I3d{{[^"]*}}"(
// CHECK:       call i32 @"_Z30VEM::AtomicAdd_us2d_uI3d{{[^"]*}}"({{.*}}, i32 1)
// CHECK:       call i32 @"_Z36VEM::AtomicCompSwap_us2d_uI3d{{[^"]*}}"({{.*}}, i32 2, i32 1)
// CHECK:       call void @"_Z21VEM::TexWrite_s2d_I3d{{[^"]*}}"(
// CHECK:       call {{.*}} @llvm.zyt.dFdx.v4f32(
// CHECK:       call {{.*}} @llvm.zyt.dFdy.v4f32(
// CHECK:       call {{.*}} @"_Z26VEM::InterPolateAtCentroidPU4AS14Dv2_f"(
// CHECK:       call {{.*}} @"_Z24VEM::InterPolateAtSamplePU4AS14Dv2_fi"({{.*}}, i32 2)
// CHECK:       call {{.*}} @"_Z24VEM::InterPolateAtOffsetPU4AS14Dv2_fDv2_f"(
// CHECK:       call {{.*}} @llvm.zyt.dot.f32.v3f32(
// CHECK:       ret void

// Only intrinsics and "VEM::" functions stay declared.
// LEFT-NOT:    declare {{.*}}@"{{_Z[0-9]+(l:)?[a-z]}}
// LEFT-NOT:    declare {{.*}}@{{_Z[0-9]+[a-z]}}
// CHECK-DAG:   declare {{.*}}@"_Z61VEM::Sample.Offset._Z7texture25{{[^"]*}}"({{.*}}) local_unnamed_addr #[[IMPLICIT:[0-9]+]]
// CHECK-DAG:   declare {{.*}}@"_Z70VEM::Sample.Offset.LOD._Z10textureLod{{[^"]*}}"({{.*}}) local_unnamed_addr #[[EXPLICIT:[0-9]+]]
// CHECK-DAG:   declare {{.*}}@"_Z81VEM::Sample.Offset.Grad._Z11textureGrad{{[^"]*}}"({{.*}}) local_unnamed_addr #[[EXPLICIT]]
// CHECK-DAG:   declare {{.*}}@"_Z24VEM::InterPolateAtSamplePU4AS14Dv2_fi"({{.*}}) local_unnamed_addr #[[INTERPOLATE:[0-9]+]]
// CHECK-DAG:   attributes #[[IMPLICIT]] = { convergent nounwind readonly }
// CHECK-DAG:   attributes #[[EXPLICIT]] = { nounwind readonly }
// CHECK-DAG:   attributes #[[INTERPOLATE]] = { convergent nounwind readnone }
