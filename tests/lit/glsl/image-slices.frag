// Outside compute shaders a 2D image is kept as a slice of a 3D one: an
// image access takes (x, y, slice), the slice read from the driver's slice
// table at the image's slot. A lookup on an ordinary sampler keeps its
// coordinate.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 310 es
precision highp float;
layout(binding = 0, rgba8) readonly uniform highp image2D img;
uniform highp sampler2D s;
uniform highp vec2 uv;
layout(location = 0) out vec4 colour;
void main() {
  colour = imageLoad(img, ivec2(gl_FragCoord.xy)) + texture(s, uv);
}

// CHECK:      %[[SLOT:[0-9]+]] = extractvalue %samplerImagePairLocal_s2d_I3d %[[IMAGE:[0-9]+]], 2
// CHECK:      insertelement <3 x i32> undef, i32 %{{[0-9]+}}, i64 0
// CHECK:      %[[XY:[0-9]+]] = insertelement <3 x i32> %{{[0-9]+}}, i32 %{{[0-9]+}}, i64 1
// CHECK-NEXT: %[[AT:[0-9]+]] = getelementptr {{.*}} @{{_I9v[0-9a-f]+}}, i32 0, i32 %[[SLOT]], i32 0
// CHECK-NEXT: %[[Z:[0-9]+]] = load i32, i32 addrspace(10)* %[[AT]]
// CHECK-NEXT: %[[XYZ:[0-9]+]] = insertelement <3 x i32> %[[XY]], i32 %[[Z]], i64 2
// CHECK-NEXT: call {{.*}} @_Z9imageLoad29samplerImagePairLocal_s2d_I3dDv3_i(%samplerImagePairLocal_s2d_I3d %[[IMAGE]], <3 x i32> %[[XYZ]])
// CHECK:      call {{.*}} @_Z7texture25samplerImagePairLocal_s2dDv2_f(%samplerImagePairLocal_s2d %{{[0-9]+}}, <2 x float> %{{[0-9]+}})
