// == and != between one struct in two block layouts: the std430 value is
// converted into the std140 layout of the left operand (its matrix member
// through "_Z12layoutStd140"), then the members are compared one by one,
// padding skipped: every one equal for ==, any one different for !=. No
// named comparison is left for the built-in lowering, whose comparisons take
// matrices only, and the whole compile succeeds.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s --print-ir=first-pipeline | FileCheck %s --check-prefix=PIPE
// RUN: %pxc %s
#version 310 es
precision highp float;
struct S {
  vec3 a;
  float b;
  mat2 m;
};
layout(std140) uniform U {
  S s140;
};
layout(std430) buffer B {
  S s430;
};
layout(location = 0) out vec4 color;
void main() {
  color = vec4(s140 == s430, s140 != s430, 0.0, 1.0);
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:         %[[L:[0-9]+]] = load <{ <3 x float>, float, %m2x2std140 }>, {{.*}} addrspace(10)*
// CHECK-NEXT:    %[[R:[0-9]+]] = load <{ <3 x float>, float, %m2x2 }>, {{.*}} addrspace(1)*
// CHECK:         %[[RM:[0-9]+]] = extractvalue <{ <3 x float>, float, %m2x2 }> %[[R]], 2
// CHECK-NEXT:    call %m2x2std140 @_Z12layoutStd1404m2x2(%m2x2 %[[RM]])
// CHECK:         %[[CONV:[0-9]+]] = insertvalue <{ <3 x float>, float, %m2x2std140 }> %{{[0-9]+}}, %m2x2std140 %{{[0-9]+}}, 2
// CHECK-NOT:     call
// CHECK:         %[[LB:[0-9]+]] = extractvalue <{ <3 x float>, float, %m2x2std140 }> %[[L]], 1
// CHECK-NEXT:    %[[RB:[0-9]+]] = extractvalue <{ <3 x float>, float, %m2x2std140 }> %[[CONV]], 1
// CHECK-NEXT:    %[[EQ:[0-9]+]] = fcmp arcp oeq float %[[LB]], %[[RB]]
// CHECK-NEXT:    %[[ALL:[0-9]+]] = and i1 %{{[0-9]+}}, %[[EQ]]
// CHECK:         %[[LM:[0-9]+]] = extractvalue <{ <3 x float>, float, %m2x2std140 }> %[[L]], 2
// CHECK-NEXT:    %[[RMC:[0-9]+]] = extractvalue <{ <3 x float>, float, %m2x2std140 }> %[[CONV]], 2
// CHECK:         fcmp arcp oeq float
// CHECK:         %[[BOTH:[0-9]+]] = and i1 %[[ALL]], %{{[0-9]+}}
// CHECK-NEXT:    select i1 %[[BOTH]], i32 1, i32 0
// CHECK:         %[[L2:[0-9]+]] = load <{ <3 x float>, float, %m2x2std140 }>, {{.*}} addrspace(10)*
// CHECK:         %[[CONV2:[0-9]+]] = insertvalue <{ <3 x float>, float, %m2x2std140 }> %{{[0-9]+}}, %m2x2std140 %{{[0-9]+}}, 2
// CHECK:         %[[LB2:[0-9]+]] = extractvalue <{ <3 x float>, float, %m2x2std140 }> %[[L2]], 1
// CHECK-NEXT:    %[[RB2:[0-9]+]] = extractvalue <{ <3 x float>, float, %m2x2std140 }> %[[CONV2]], 1
// CHECK-NEXT:    %[[NE:[0-9]+]] = fcmp arcp une float %[[LB2]], %[[RB2]]
// CHECK-NEXT:    %[[ANY:[0-9]+]] = or i1 %{{[0-9]+}}, %[[NE]]
// CHECK:         fcmp arcp une float
// CHECK:         %[[EITHER:[0-9]+]] = or i1 %[[ANY]], %{{[0-9]+}}
// CHECK-NEXT:    select i1 %[[EITHER]], i32 1, i32 0
// CHECK-NOT:     compare
// CHECK:         ret void

// PIPE-NOT: compare
// PIPE-NOT: layoutStd
