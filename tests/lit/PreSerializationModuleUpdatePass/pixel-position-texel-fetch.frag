// A texel fetched at ivec2(gl_FragCoord.xy) is sampled at level 0 with the
// float x and y of the fragment coordinate, at the fetch's precision; a
// fetch at a coordinate clamped to the texture size fetches at the
// coordinate itself.
// RUN: %pxc %s --print-ir=first-pipeline | FileCheck %s
// RUN: sed -e 's/ivec2(gl_FragCoord.xy)/clamp(at, ivec2(0), textureSize(tex, 0) - 1)/' %s > %t.clamp.frag
// RUN: %pxc %t.clamp.frag --print-ir=first-pipeline | FileCheck %s --check-prefix=CLAMP
#version 300 es
precision mediump float;
uniform sampler2D tex;
uniform ivec2 at;
out vec4 colour;
void main() { colour = texelFetch(tex, ivec2(gl_FragCoord.xy), 0); }

// CHECK-LABEL: define void @glsl_main()
// CHECK: %[[F:[0-9]+]] = load <4 x float>, <4 x float>* @_I9v08000000
// The integer position is left for a later clean-up.
// CHECK: fptosi <2 x float>
// CHECK-NEXT: %[[XY:[0-9]+]] = shufflevector <4 x float> %[[F]], <4 x float> undef, <2 x i32> <i32 0, i32 1>
// CHECK-NEXT: call {{.*}}<4 x float> @"{{.*}}VEM::Sample.{{.*}}texelFetch{{[^"]*}}.NN.LOD."(%samplerImagePairLocal_s2d %{{[0-9]+}}, <2 x float> %[[XY]], i32 0, float 0.000000e+00, {{.*}}), !mediumPrecision
// CHECK-NOT: texelFetch{{[^"]*}}"(
// CHECK-LABEL: ret void

// CLAMP-LABEL: define void @glsl_main()
// CLAMP: %[[AT:[0-9]+]] = load <2 x i32>, <2 x i32> addrspace(10)*
// CLAMP: call {{.*}}<4 x float> @"{{.*}}VEM::Sample.{{.*}}texelFetch{{[^"]*}}"(%samplerImagePairLocal_s2d %{{[0-9]+}}, <2 x i32> %[[AT]], i32 0,
// CLAMP-NOT: NN.LOD.
