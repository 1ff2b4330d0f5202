// What the module update reads to name the uniform behind a sampler's
// levels: the sampler's index call carries the symbol id that names the
// sampler's global as its last argument, and an explicit level taken from
// a uniform reaches the sampling call as a load of the uniform's global,
// converted to float when the uniform is an int.
// RUN: %pxc %s --print-ir=first-pipeline | FileCheck %s
#version 300 es
precision mediump float;
uniform sampler2D tex;
uniform sampler2D other;
uniform float lod;
uniform int ilod;
in vec2 uv;
out vec4 colour;
void main() { colour = textureLod(tex, uv, lod) + textureLod(other, uv, float(ilod)); }

// CHECK-LABEL: define void @glsl_main()
// CHECK: %[[I:[0-9]+]] = call i32 @"VEM::GetSamplerIndex_I9v[[#%x,TEX:]]"(
// CHECK-SAME: %samplerImagePair_s2d addrspace(10)* @_I9v[[#%.8x,TEX]], i32 0, i32 [[#%u,TEX]])
// CHECK-NEXT: %[[S:[0-9]+]] = insertvalue %samplerImagePairLocal_s2d %{{[0-9]+}}, i32 %[[I]], 2
// CHECK: %[[LOD:[0-9]+]] = load float, float addrspace(10)* @_I9v{{[0-9a-f]+}}
// CHECK-NEXT: call {{.*}} @"{{[^"]*}}VEM::Sample.Offset.LOD.{{[^"]*}}textureLod{{[^"]*}}"(%samplerImagePairLocal_s2d %[[S]], <2 x float> %{{[0-9]+}}, i32 0, float %[[LOD]],
// CHECK: %[[J:[0-9]+]] = call i32 @"VEM::GetSamplerIndex_I9v[[#%x,OTHER:]]"(
// CHECK-SAME: %samplerImagePair_s2d addrspace(10)* @_I9v[[#%.8x,OTHER]], i32 0, i32 [[#%u,OTHER]])
// CHECK-NEXT: %[[T:[0-9]+]] = insertvalue %samplerImagePairLocal_s2d %{{[0-9]+}}, i32 %[[J]], 2
// CHECK-NEXT: %[[N:[0-9]+]] = load i32, i32 addrspace(10)* @_I9v{{[0-9a-f]+}}
// CHECK-NEXT: %[[F:[0-9]+]] = sitofp i32 %[[N]] to float
// CHECK-NEXT: call {{.*}} @"{{[^"]*}}VEM::Sample.Offset.LOD.{{[^"]*}}textureLod{{[^"]*}}"(%samplerImagePairLocal_s2d %[[T]], <2 x float> %{{[0-9]+}}, i32 0, float %[[F]],
// CHECK-LABEL: ret void
