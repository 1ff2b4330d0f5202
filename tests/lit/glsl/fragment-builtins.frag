// The fragment stage's built-ins: the saved depth before every return,
// the legacy colour chosen by facing when two-sided lighting is on, the
// fragment position's adjustment (and the window height for an upper-left
// origin), the layer under its mask, the primitive id from the geometry
// stage when it runs, and the blend constant kept in every shader.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// The colours' entries name the words the code reads them from (input
// registers 0 and 1; they had named none).
// RUN: %pxc %s --interface-table | FileCheck %s --check-prefix=TABLE
// TABLE-DAG: mov 0:{{[0-9]+}}.x(t0), 1:0.xxxx(t0)
// TABLE-DAG: mov 0:{{[0-9]+}}.x(t0), 1:1.xxxx(t0)
// TABLE-DAG: "gl_FrontColor" storage 11 type 9 built-in 61 {{.*}} hw 0 flags
// TABLE-DAG: "gl_BackColor" storage 11 type 9 built-in 62 {{.*}} hw 4 flags
#version 430 compatibility
layout(origin_upper_left) in vec4 gl_FragCoord;
out vec4 colour;
void main() {
  if (gl_FragCoord.x > 2.0) {
    gl_FragDepth = 0.25;
    return;
  }
  gl_FragDepth = 0.5;
  colour = gl_Color + vec4(float(gl_PrimitiveID + gl_Layer));
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:       %[[PRIMITIVE:[0-9]+]] = alloca i32
// CHECK:       call void @"VEM::AnchorPtr{{[.0-9]*}}"(<4 x float> addrspace(10)* @_I9[[BLEND:v[0-9a-f]+]])
// CHECK-NEXT:  call void @"VEM::AnchorPtr{{[.0-9]*}}"(<4 x float> addrspace(10)* @_I9[[YMAX:v[0-9a-f]+]])
// CHECK-NEXT:  call void @"VEM::AnchorPtr{{[.0-9]*}}"(<2 x float> addrspace(10)* @_I9[[ADJUST:v[0-9a-f]+]])
// CHECK-NEXT:  %[[HW:[0-9]+]] = call i32 @"VEM::GetPrimitiveID{{[.0-9]*}}"()
// CHECK-NEXT:  %[[GS:[0-9]+]] = load i32, i32 addrspace(10)*
// CHECK-NEXT:  %[[NOGS:[0-9]+]] = icmp eq i32 %[[GS]], 0
// CHECK-NEXT:  %[[FWD:[0-9]+]] = load i32, i32 addrspace(14)*
// CHECK-NEXT:  %[[ID:[0-9]+]] = select i1 %[[NOGS]], i32 %[[HW]], i32 %[[FWD]]
// CHECK-NEXT:  store i32 %[[ID]], i32* %[[PRIMITIVE]]
// CHECK-NEXT:  %[[MASK:[0-9]+]] = load i32, i32 addrspace(10)*
// CHECK-NEXT:  %[[L:[0-9]+]] = load i32, i32* @_I9
// CHECK-NEXT:  and i32 %[[L]], %[[MASK]]
// CHECK:       store float 2.500000e-01, float* @_I9[[DEPTH:v[0-9a-f]+]]
// CHECK-NEXT:  %[[D1:[0-9]+]] = load float, float* @_I9[[DEPTH]]
// CHECK-NEXT:  call void @"VEM::SaveFragDepth{{[.0-9]*}}"(float %[[D1]])
// CHECK-NEXT:  ret void
// CHECK:       load i32, i32* %[[PRIMITIVE]]
// CHECK:       %[[D2:[0-9]+]] = load float, float* @_I9[[DEPTH]]
// CHECK-NEXT:  call void @"VEM::SaveFragDepth{{[.0-9]*}}"(float %[[D2]])
// CHECK-NEXT:  ret void

// CHECK-LABEL: define <4 x float> @"VEM::GetColorGLSL"()
// CHECK-NEXT:  %[[TWO:[0-9]+]] = load i32, i32 addrspace(10)*
// CHECK-NEXT:  %[[TWOSIDED:[0-9]+]] = icmp ne i32 %[[TWO]], 0
// CHECK-NEXT:  %[[FACE:[0-9]+]] = load i32, i32* @_I9
// CHECK-NEXT:  %[[FRONTFACING:[0-9]+]] = icmp ne i32 %[[FACE]], 0
// CHECK-NEXT:  %[[FRONT:[0-9]+]] = load <4 x float>, <4 x float> addrspace(14)*
// CHECK-NEXT:  %[[BACK:[0-9]+]] = load <4 x float>, <4 x float> addrspace(14)*
// CHECK-NEXT:  %[[SIDE:[0-9]+]] = select {{.*}}i1 %[[FRONTFACING]], <4 x float> %[[FRONT]], <4 x float> %[[BACK]]
// CHECK-NEXT:  %[[C:[0-9]+]] = select {{.*}}i1 %[[TWOSIDED]], <4 x float> %[[SIDE]], <4 x float> %[[FRONT]]
// CHECK-NEXT:  ret <4 x float> %[[C]]
