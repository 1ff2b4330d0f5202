// Built-ins that the fragment stage reads through intrinsics get their
// values once, at the start of main, from calls of their own declarations:
// gl_FragCoord from "VEM::GetFragCoord", gl_FrontFacing from
// "VEM::GetFrontFacing", in the order of their ids (4, then 5), each stored
// into the built-in's private copy. The "prologue" marks that ordered them
// are gone once the module is finished.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s --print-ir=first-pipeline | FileCheck %s --check-prefix=LATER
// RUN: %pxc %s
#version 430
layout(location = 0) out vec4 color;
layout(location = 1) out float facing;
void main() {
  facing = gl_FrontFacing ? 1.0 : 0.0;
  vec4 position = gl_FragCoord;
  color = position;
}

// CHECK-DAG:   @_I9[[COORD:v[0-9a-f]+]] = internal global <4 x float> undef
// CHECK-DAG:   @_I9[[FACING:v[0-9a-f]+]] = internal global i32 undef
// CHECK-LABEL: define void @glsl_main()
// CHECK-NEXT:    %[[C:[0-9]+]] = call {{.*}}<4 x float> @"VEM::GetFragCoord"()
// CHECK-NEXT:    store <4 x float> %[[C]], <4 x float>* @_I9[[COORD]]
// CHECK-NEXT:    %[[F:[0-9]+]] = call i32 @"VEM::GetFrontFacing"()
// CHECK-NEXT:    store i32 %[[F]], i32* @_I9[[FACING]]
// CHECK-NEXT:    call void @"VEM::AnchorPtr{{[.0-9]*}}"(<4 x float> addrspace(10)* @_I9{{v[0-9a-f]+}})
// CHECK-NEXT:    call void @"VEM::AnchorPtr{{[.0-9]*}}"(<2 x float> addrspace(10)* @_I9{{v[0-9a-f]+}})
// CHECK-NEXT:    load i32, i32* @_I9[[FACING]]
// CHECK-NOT:     prologue
// CHECK:         load <4 x float>, <4 x float>* @_I9[[COORD]]
// CHECK-NOT:     !prologue

// LATER-LABEL: define void @glsl_main()
// LATER-NEXT:    call {{.*}}<4 x float> @"VEM::GetFragCoord"()
// LATER:         call i32 @"VEM::GetFrontFacing"()
