// Pixel-local storage moves through one call per word: unpacked at the
// start of main, packed at the end of main's body, in declaration order,
// with the word index, the format's (R, code, flag) and, when unpacking a
// vector, the components a word holds. A block beyond 16 words is refused
// with a message.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: sed -e 's/^__pixel_localEXT/__pixel_local_inEXT/' -e 's/pls.colour = /colour = /' %s > %t.in.frag
// RUN: %pxc %t.in.frag --print-ir=translation | FileCheck %s --check-prefix=IN
// RUN: sed -e 's/layout(rgba8ui) highp uvec4 spare;/layout(rgba32f) highp vec4 more[3];/' %s > %t.frag
// RUN: not %pxc %t.frag --print-ir=translation 2>&1 | FileCheck %s --check-prefix=FULL
#version 310 es
#extension GL_EXT_shader_pixel_local_storage : require
precision mediump float;
__pixel_localEXT FragDataLocal {
  layout(r11f_g11f_b10f) mediump vec3 colour;
  layout(rgba8) highp vec4 normal;
  layout(rgba16f) vec4 half4;
  layout(rgba32f) highp vec4 full;
  layout(rg16f) vec2 pair;
  layout(rgba8ui) highp uvec4 spare;
} pls;
layout(location = 0) out vec3 colour;
void main() {
  pls.colour = pls.normal.xyz + pls.half4.xyz + pls.full.xyz + vec3(pls.pair, 1.0);
}

// CHECK-LABEL: define void @glsl_main()
// CHECK: call {{.*}}<3 x float> @"VEM::PixelUnpack{{[.0-9]*}}"(i32 0, i32 1, i32 8, i32 0, i32 3)
// CHECK: call {{.*}}<4 x float> @"VEM::PixelUnpack{{[.0-9]*}}"(i32 1, i32 1, i32 0, i32 1, i32 4)
// CHECK: call {{.*}}<2 x float> @"VEM::PixelUnpack{{[.0-9]*}}"(i32 2, i32 1, i32 9, i32 1, i32 2)
// CHECK: call {{.*}}<2 x float> @"VEM::PixelUnpack{{[.0-9]*}}"(i32 3, i32 1, i32 9, i32 1, i32 2)
// CHECK: call {{.*}}float @"VEM::PixelUnpack{{[.0-9]*}}"(i32 4, i32 0, i32 10, i32 1, i32 1)
// CHECK: call {{.*}}float @"VEM::PixelUnpack{{[.0-9]*}}"(i32 5, i32 0, i32 10, i32 1, i32 1)
// CHECK: call {{.*}}float @"VEM::PixelUnpack{{[.0-9]*}}"(i32 6, i32 0, i32 10, i32 1, i32 1)
// CHECK: %[[W:[0-9]+]] = call {{.*}}float @"VEM::PixelUnpack{{[.0-9]*}}"(i32 7, i32 0, i32 10, i32 1, i32 1)
// CHECK: insertelement <4 x float> %{{[0-9]+}}, float %[[W]], i64 3
// CHECK: call {{.*}}<2 x float> @"VEM::PixelUnpack{{[.0-9]*}}"(i32 8, i32 1, i32 9, i32 1, i32 2)
// CHECK: call <4 x i32> @"VEM::PixelUnpackInt{{[.0-9]*}}"(i32 9, i32 10, i32 5, i32 1, i32 4)
// CHECK-NOT: PixelUnpack
// The end of main's body stores them back, word by word.
// CHECK: call void @"VEM::PixelPack{{[.0-9]*}}"(i32 0, i32 1, i32 8, i32 0, <3 x float>
// CHECK: call void @"VEM::PixelPack{{[.0-9]*}}"(i32 1, i32 1, i32 0, i32 1, <4 x float>
// CHECK: %[[LOW:[0-9]+]] = shufflevector <4 x float> %[[H:[0-9]+]], <4 x float> undef, <2 x i32> <i32 0, i32 1>
// CHECK: call void @"VEM::PixelPack{{[.0-9]*}}"(i32 2, i32 1, i32 9, i32 1, <2 x float> %[[LOW]])
// CHECK: %[[HIGH:[0-9]+]] = shufflevector <4 x float> %{{[0-9]+}}, <4 x float> undef, <2 x i32> <i32 2, i32 3>
// CHECK: call void @"VEM::PixelPack{{[.0-9]*}}"(i32 3, i32 1, i32 9, i32 1, <2 x float> %[[HIGH]])
// CHECK: %[[X:[0-9]+]] = extractelement <4 x float> %{{[0-9]+}}, i64 0
// CHECK: call void @"VEM::PixelPack{{[.0-9]*}}"(i32 4, i32 0, i32 10, i32 1, float %[[X]])
// CHECK: call void @"VEM::PixelPack{{[.0-9]*}}"(i32 7, i32 0, i32 10, i32 1, float
// CHECK: call void @"VEM::PixelPack{{[.0-9]*}}"(i32 8, i32 1, i32 9, i32 1, <2 x float>
// CHECK: call void @"VEM::PixelPackInt{{[.0-9]*}}"(i32 9, i32 10, i32 5, i32 1, <4 x i32>
// CHECK-NEXT: ret void

// A block the shader only reads is unpacked and never packed.
// IN: PixelUnpackInt{{[.0-9]*}}"(i32 9,
// IN-NOT: PixelPack

// FULL: Pixel Local Storage needs more than 16 words.
