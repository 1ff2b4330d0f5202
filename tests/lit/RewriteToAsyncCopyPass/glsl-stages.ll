; A GLSL compute shader of 128 x 1 x 1 is rewritten; a fragment shader
; never is.
; RUN: sed -e 's/STAGE/GLCompute/' %s | %pxopt -passes=rewrite-to-async-copy -S | FileCheck %s --check-prefix=COMPUTE
; RUN: sed -e 's/STAGE/Fragment/' %s | %pxopt -passes=rewrite-to-async-copy -S | FileCheck %s --check-prefix=FRAGMENT
target triple = "zyt64"
declare i32 @llvm.zyt.ugetlocalid(i32)
@shared = internal addrspace(3) global [128 x i32] undef
@input = addrspace(1) global [256 x i32] zeroinitializer
; COMPUTE: call i32 @llvm.zyt.asynccopy.p3i32.p1i32(i32 addrspace(3)* %dst{{[0-9]+}}, i32 addrspace(1)* %src{{[0-9]+}}, i32 128)
; FRAGMENT-NOT: asynccopy
define void @glsl_main() {
  %lid = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %src = getelementptr [256 x i32], [256 x i32] addrspace(1)* @input, i32 0, i32 %lid
  %v = load i32, i32 addrspace(1)* %src
  %dst = getelementptr [128 x i32], [128 x i32] addrspace(3)* @shared, i32 0, i32 %lid
  store i32 %v, i32 addrspace(3)* %dst
  ret void
}
!glsl.shader_type = !{!0}
!0 = !{!"STAGE"}
!GLSL.API.work_group_size = !{!1}
!1 = !{!"128", !"1", !"1"}
