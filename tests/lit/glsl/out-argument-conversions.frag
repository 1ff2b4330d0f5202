// Since 1.20 an out parameter's value converts to the argument's type on
// copy-out: the int of f goes back to the float v through sitofp, the
// ivec2 of f2 to the lanes z and x of the vec4 w.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s
#version 120
void f(out int x) { x = 3; }
void f2(out ivec2 x) { x = ivec2(3, 4); }
void main() {
  float v = 0.0;
  f(v);
  vec4 w = vec4(v);
  f2(w.zx);
  gl_FragColor = w;
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:         call void @f(i32* %[[X:[0-9]+]])
// CHECK-NEXT:    %[[I:[0-9]+]] = load i32, i32* %[[X]]
// CHECK-NEXT:    %[[V:[0-9]+]] = sitofp i32 %[[I]] to float
// CHECK:         call void @f2(<2 x i32>* %[[X2:[0-9]+]])
// CHECK-NEXT:    %[[I2:[0-9]+]] = load <2 x i32>, <2 x i32>* %[[X2]]
// CHECK-NEXT:    %[[V2:[0-9]+]] = sitofp <2 x i32> %[[I2]] to <2 x float>
// CHECK:         %[[L0:[0-9]+]] = extractelement <2 x float> %[[V2]], i32 0
// CHECK-NEXT:    %[[Z:[0-9]+]] = insertelement <4 x float> %{{[0-9]+}}, float %[[L0]], i32 2
// CHECK-NEXT:    %[[L1:[0-9]+]] = extractelement <2 x float> %[[V2]], i32 1
// CHECK-NEXT:    %[[ZX:[0-9]+]] = insertelement <4 x float> %[[Z]], float %[[L1]], i32 0
// CHECK-NEXT:    store <4 x float> %[[ZX]], <4 x float> addrspace(15)*
// CHECK-NEXT:    ret void
