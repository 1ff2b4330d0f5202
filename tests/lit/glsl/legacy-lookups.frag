// The lookups of GLSL ES 1.00 and its extensions take the canonical names:
// the dimension and the extension suffix are dropped and "shadow" becomes
// "texture". A projective coordinate is rebuilt with its divisor last.
// Every lookup has a declaration of its own. "#version 100" alone selects
// GLSL ES, as in a desktop driver's compile.
// RUN: %pxc %s --es --print-ir=translation | FileCheck %s
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 100
#extension GL_EXT_shader_texture_lod : require
#extension GL_EXT_shadow_samplers : require
precision mediump float;
uniform sampler2D tex;
uniform lowp sampler2DShadow shadow;
varying vec3 projected;
void main() {
  vec4 base = texture2DProj(tex, projected);
  base += texture2DProj(tex, projected.xyz * 2.0);
  vec4 blurred = texture2DLodEXT(tex, projected.xy, 2.0);
  float lit = shadow2DEXT(shadow, projected);
  gl_FragColor = mix(base, blurred, 0.5) * lit;
}

// CHECK:      %[[P:[0-9]+]] = shufflevector <3 x float> %{{[0-9]+}}, <3 x float> undef, <4 x i32> <i32 0, i32 1, i32 undef, i32 2>
// CHECK-NEXT: call {{.*}} @"_Z13l:textureProj25samplerImagePairLocal_s2dDv4_f"(%samplerImagePairLocal_s2d %{{[0-9]+}}, <4 x float> %[[P]])
// CHECK:      call {{.*}} @"_Z12l:textureLod25samplerImagePairLocal_s2dDv2_ff"(%samplerImagePairLocal_s2d %{{[0-9]+}}, <2 x float> %{{[0-9]+}}, float 2.000000e+00)
// CHECK:      call {{.*}} float @"_Z9l:texture26samplerImagePairLocal_s2dSDv3_f"(
// CHECK:      call {{.*}} @"_Z5l:mixDv4_fDv4_ff"(
// CHECK:      declare <4 x float> @"_Z13l:textureProj25samplerImagePairLocal_s2dDv4_f"(%samplerImagePairLocal_s2d, <4 x float>) #[[LOOKUP:[0-9]+]]
// CHECK:      declare <4 x float> @"_Z13l:textureProj25samplerImagePairLocal_s2dDv4_f.1"(%samplerImagePairLocal_s2d, <4 x float>) #[[LOOKUP]]
// CHECK:      attributes #[[LOOKUP]] = { alwaysinline convergent nounwind readonly }
