// Sampling at medium and high precision in one ES fragment shader, after
// the first pipeline: a mediump sampler's forms are the relaxed "l:" ones
// and carry "mediumPrecision", a highp sampler's are plain and unmarked;
// a mediump integer sampler returns 16-bit lanes, a highp one 32-bit lanes.
// The derivatives and geometric functions of mediump values are marked as
// well; nothing of these families stays declared, and the compile succeeds.
// RUN: %pxc %s --print-ir=first-pipeline | FileCheck %s
// RUN: %pxc %s --print-ir=first-pipeline | FileCheck %s --check-prefix=LEFT
// RUN: %pxc %s
#version 310 es
precision mediump float;
precision mediump int;
uniform mediump sampler2D s2;
uniform highp sampler2D h2;
uniform mediump sampler2DShadow s2s;
uniform mediump isampler2D is2;
uniform highp isampler2D his2;
uniform mediump sampler2DArray s2a;
layout(binding = 0, rgba8) uniform readonly mediump image2D img;
layout(binding = 1, rgba16f) uniform writeonly highp image2D wimg;
in vec2 uv;
in vec4 p;
flat in ivec2 ip;
layout(location = 0) out vec4 color;
void main() {
  vec4 a = texture(s2, uv) + texture(h2, uv);
  a += textureLod(s2, uv, 1.0) + textureProj(s2, p.xyz);
  a += textureOffset(s2, uv, ivec2(1, -1)) + textureGrad(s2, uv, vec2(0.1), vec2(0.2));
  a += texelFetch(s2, ip, 0) + textureGather(s2, uv, 1);
  a += vec4(texture(s2s, p.xyz)) + vec4(texture(is2, uv)) + vec4(texture(his2, uv));
  a += texture(s2a, p.xyz);
  a += vec4(textureSize(s2, 0), 0.0, 0.0);
  a += imageLoad(img, ip);
  imageStore(wimg, ip, a);
  a += dFdx(a) + dFdy(a) + fwidth(a);
  a.xyz += reflect(a.xyz, p.xyz) + refract(a.xyz, p.xyz, 0.5) + faceforward(a.xyz, p.xyz, uv.xyy);
  color = a;
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:       call {{.*}}<4 x float> @"_Z63VEM::Sample.Offset._Z9l:texture25samplerImagePairLocal_s2dDv2_f{{[^"]*}}"({{.*}}) #{{[0-9]+}}, !mediumPrecision
// CHECK:       call {{.*}}<4 x float> @"_Z61VEM::Sample.Offset._Z7texture25samplerImagePairLocal_s2dDv2_f{{[^"]*}}"({{.*}}) #{{[0-9]+$}}
// CHECK:       call {{.*}} @"_Z72VEM::Sample.Offset.LOD._Z12l:textureLod{{[^"]*}}"({{.*}}) #{{[0-9]+}}, !mediumPrecision
// CHECK:       call {{.*}} @"_Z73VEM::Sample.Offset.Proj._Z13l:textureProj{{[^"]*}}"({{.*}}) #{{[0-9]+}}, !mediumPrecision
// CHECK:       call {{.*}} @"_Z75VEM::Sample.Offset._Z15l:textureOffset{{[^"]*}}"({{.*}}) #{{[0-9]+}}, !mediumPrecision
// CHECK:       call {{.*}} @"_Z83VEM::Sample.Offset.Grad._Z13l:textureGrad{{[^"]*}}"({{.*}}) #{{[0-9]+}}, !mediumPrecision
// CHECK:       call {{.*}} @"_Z76VEM::Sample.LOD.Offset.LOD._Z12l:texelFetch{{[^"]*}}"({{.*}}) #{{[0-9]+}}, !mediumPrecision
// CHECK:       call {{.*}} @"_Z78VEM::Sample.Gather.Offset._Z15l:textureGather{{[^"]*}}"({{.*}}) #{{[0-9]+}}, !mediumPrecision
// CHECK:       call {{.*}}float @"_Z68VEM::Sample.PCF.Offset._Z9l:texture26samplerImagePairLocal_s2dS{{[^"]*}}"({{.*}}) #{{[0-9]+}}, !mediumPrecision
// CHECK:       call <4 x i16> @"_Z64VEM::Sample.Offset._Z9l:texture26samplerImagePairLocal_is2d{{[^"]*}}"(
// CHECK:       call <4 x i32> @"_Z62VEM::Sample.Offset._Z7texture26samplerImagePairLocal_is2d{{[^"]*}}"(
// CHECK:       call {{.*}} @"_Z64VEM::Sample.Offset._Z9l:texture26samplerImagePairLocal_s2dA{{[^"]*}}"({{.*}}) #{{[0-9]+}}, !mediumPrecision
// CHECK:       call <2 x i32> @"_Z15VEM::SampleDim.25samplerImagePairLocal_s2di"(
// CHECK:       call {{.*}} @"_Z33VEM::Sample.LOD.ImageLoad_s2d_I3d{{[^"]*}}"({{.*}}) #{{[0-9]+}}, !mediumPrecision
// CHECK:       call void @"_Z21VEM::TexWrite_s2d_I3d{{[^"]*}}"(
// CHECK:       call {{.*}} @llvm.zyt.dFdx.v4f32({{.*}}) #{{[0-9]+}}, !mediumPrecision
// CHECK:       call {{.*}} @llvm.zyt.dFdy.v4f32({{.*}}) #{{[0-9]+}}, !mediumPrecision
// CHECK:       call {{.*}} @llvm.zyt.dot.f32.v3f32({{.*}}) #{{[0-9]+}}, !mediumPrecision
// CHECK:       ret void

// LEFT-NOT:    declare {{.*}}@"{{_Z[0-9]+(l:)?[a-z]}}
// LEFT-NOT:    declare {{.*}}@{{_Z[0-9]+[a-z]}}
