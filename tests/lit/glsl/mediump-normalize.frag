// A mediump normalize of a fragment input computes at full precision: its
// dot product, reciprocal square root and final product lose
// "mediumPrecision" once the first pipeline has run, unless the result only
// feeds a cross product. (Only a function that calls cross keeps the
// expanded normalize; the others call the target's low-precision form.)
// RUN: %pxc %s --print-ir=first-pipeline | FileCheck %s
// RUN: %pxc %s
#version 300 es
precision mediump float;
in vec3 normal;
in vec3 tangent;
uniform vec3 axis;
layout(location = 0) out vec4 color;
layout(location = 1) out vec4 side;
void main() {
  color = vec4(normalize(normal), 1.0);
  side = vec4(cross(normalize(tangent), axis), 0.0);
}
// CHECK-LABEL: define void @glsl_main(
// CHECK:       [[N:%[0-9]+]] = load <3 x float>, <3 x float> addrspace(14)* {{.*}}, !mediumPrecision
// CHECK-NEXT:  = call {{.*}}float @llvm.zyt.dot.f32.v3f32(<3 x float> [[N]], <3 x float> [[N]]) #{{[0-9]+}}{{$}}
// CHECK:       [[R:%[0-9]+]] = call {{.*}}<3 x float> @llvm.zyt.rsqrt.v3f32({{.*}}) #{{[0-9]+}}{{$}}
// CHECK-NEXT:  = fmul {{.*}}<3 x float> [[N]], [[R]]{{$}}
// CHECK:       [[T:%[0-9]+]] = load <3 x float>, <3 x float> addrspace(14)* {{.*}}, !mediumPrecision
// CHECK-NEXT:  = call {{.*}}float @llvm.zyt.dot.f32.v3f32(<3 x float> [[T]], <3 x float> [[T]]) #{{[0-9]+}}, !mediumPrecision
// CHECK:       [[S:%[0-9]+]] = call {{.*}}<3 x float> @llvm.zyt.rsqrt.v3f32({{.*}}) #{{[0-9]+}}, !mediumPrecision
// CHECK-NEXT:  = fmul {{.*}}<3 x float> [[T]], [[S]], !mediumPrecision
