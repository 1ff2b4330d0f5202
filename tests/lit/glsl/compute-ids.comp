// The compute ids' bodies: the global id is the group id times the local
// size plus the local id, and keeps the total size alive beside it; the
// local id asks the hardware only for dimensions whose size is not 1; the
// local index is x + y·sx + z·sx·sy with the sizes folded in.
// RUN: %pxc %s --print-ir=translation 2>/dev/null | FileCheck %s
// RUN: sed -e 's/local_size_y = 8, local_size_z = 1/local_size_y = 2, local_size_z = 3/' -e 's/local_size_x = 8/local_size_x = 4/' %s > %t.comp
// RUN: %pxc %t.comp --print-ir=translation 2>/dev/null | FileCheck %s --check-prefix=SIZE423
#version 310 es
precision highp int;
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(std430) buffer Out { uint v[4]; } o;
void main() {
  o.v[0] = gl_GlobalInvocationID.x + gl_LocalInvocationIndex;
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:       %[[GLOBAL:[0-9]+]] = call <3 x i32> @"VEM::ComputeGlobalInvocationID"()
// CHECK-NEXT:  store <3 x i32> %[[GLOBAL]], <3 x i32>* %[[G:.*]], align 4
// CHECK:       call void @"VEM::AnchorVal{{[.0-9]*}}"(<2 x i32> addrspace(10)* @_I9{{v[0-9a-f]+}}, <3 x i32>* %[[G]])

// CHECK-LABEL: define <3 x i32> @"VEM::ComputeGlobalInvocationID"()
// CHECK-NEXT:  %[[GROUP:[0-9]+]] = load <3 x i32>, <3 x i32>* @_I9[[GROUPV:v[0-9a-f]+]]
// CHECK-NEXT:  %[[LOCAL:[0-9]+]] = load <3 x i32>, <3 x i32>* @_I9[[LOCALV:v[0-9a-f]+]]
// CHECK-NEXT:  %[[SX:[0-9]+]] = call i32 @"VEM::GetLocalWorkgroupSize{{[.0-9]*}}"(i32 0)
// CHECK-NEXT:  %[[GX:[0-9]+]] = extractelement <3 x i32> %[[GROUP]], i64 0
// CHECK-NEXT:  mul i32 %[[GX]], %[[SX]]
// CHECK:       call i32 @"VEM::GetLocalWorkgroupSize{{[.0-9]*}}"(i32 2)
// CHECK:       %[[FIRST:[0-9]+]] = insertelement <3 x i32> %{{[0-9]+}}, i32 %{{[0-9]+}}, i32 2
// CHECK-NEXT:  %[[SUM:[0-9]+]] = add <3 x i32> %[[FIRST]], %[[LOCAL]]
// CHECK-NEXT:  ret <3 x i32> %[[SUM]]

// CHECK-LABEL: define <3 x i32> @"VEM::ComputeLocalInvocationID"()
// CHECK-NEXT:  tail call i32 @llvm.zyt.ugetlocalid(i32 0)
// CHECK-NEXT:  insertelement
// CHECK-NEXT:  tail call i32 @llvm.zyt.ugetlocalid(i32 1)
// CHECK-NEXT:  insertelement
// CHECK-NEXT:  insertelement <3 x i32> %{{[0-9]+}}, i32 0, i32 2
// CHECK-NEXT:  ret

// CHECK-LABEL: define <3 x i32> @"VEM::ComputeWorkGroupID"()
// CHECK-COUNT-3: tail call i32 @llvm.zyt.ugetgroupid(i32

// No barrier: no coefficient.
// CHECK-NOT:   AnchorPtr

// SIZE423-LABEL: define i32 @"VEM::ComputeLocalInvocationIndex"()
// SIZE423:       %[[Y:[0-9]+]] = extractelement <3 x i32> %[[ID:[0-9]+]], i64 1
// SIZE423-NEXT:  %[[ROW:[0-9]+]] = mul i32 %[[Y]], 4
// SIZE423-NEXT:  %[[Z:[0-9]+]] = extractelement <3 x i32> %[[ID]], i64 2
// SIZE423-NEXT:  %[[PLANE:[0-9]+]] = mul i32 %[[Z]], 8
// SIZE423-NEXT:  %[[ZY:[0-9]+]] = add i32 %[[PLANE]], %[[ROW]]
// SIZE423-NEXT:  %[[X:[0-9]+]] = extractelement <3 x i32> %[[ID]], i64 0
// SIZE423-NEXT:  %[[I:[0-9]+]] = add i32 %[[X]], %[[ZY]]
// SIZE423-NEXT:  ret i32 %[[I]]
// SIZE423-LABEL: define <3 x i32> @"VEM::ComputeLocalInvocationID"()
// SIZE423-COUNT-3: tail call i32 @llvm.zyt.ugetlocalid(i32
