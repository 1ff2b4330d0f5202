; Every work-item of a one-dimensional group copies one element from global
; to local memory at its local x id: one asynchronous copy of the group's
; size from work-item 0's addresses replaces the copy.
; RUN: %pxopt -passes=rewrite-to-async-copy -S %s | FileCheck %s
target triple = "zyt64"

declare i32 @llvm.zyt.ugetlocalid(i32)
declare i32 @llvm.zyt.ugetgroupid(i32)

@tile = internal addrspace(3) global [64 x float] undef

; 64 x 1 x 1, both addresses the local x id plus a uniform base.
; CHECK-LABEL: define spir_kernel void @copy64(
; CHECK-NEXT:    %lid = call i32 @llvm.zyt.ugetlocalid(i32 0)
; CHECK-NEXT:    %gid = call i32 @llvm.zyt.ugetgroupid(i32 0)
; CHECK-NEXT:    %base = mul i32 %gid, 64
; CHECK-NEXT:    [[IDX0:%.*]] = add nsw i32 %base, 0
; CHECK-NEXT:    [[SRC:%src[0-9]+]] = getelementptr inbounds float, float addrspace(1)* %in, i32 [[IDX0]]
; CHECK-NEXT:    [[DST:%dst[0-9]+]] = getelementptr [64 x float], [64 x float] addrspace(3)* @tile, i32 0, i32 0
; CHECK-NEXT:    {{%.*}} = call i32 @llvm.zyt.asynccopy.p3f32.p1f32(float addrspace(3)* [[DST]], float addrspace(1)* [[SRC]], i32 64), !tag [[TAG:![0-9]+]]
; CHECK-NEXT:    ret void
define spir_kernel void @copy64(float addrspace(1)* %in) !reqd_work_group_size !10 {
  %lid = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %gid = call i32 @llvm.zyt.ugetgroupid(i32 0)
  %base = mul i32 %gid, 64
  %idx = add nsw i32 %base, %lid
  %src = getelementptr inbounds float, float addrspace(1)* %in, i32 %idx
  %v = load float, float addrspace(1)* %src
  %dst = getelementptr [64 x float], [64 x float] addrspace(3)* @tile, i32 0, i32 %lid
  store float %v, float addrspace(3)* %dst, !tag !1
  ret void
}

; Inside a branch on a kernel argument (uniform): rewritten.
; CHECK-LABEL: define spir_kernel void @uniform_branch(
; CHECK:       then:
; CHECK-NEXT:    [[SRC:%src[0-9]+]] = getelementptr float, float addrspace(1)* %in, i32 0
; CHECK-NEXT:    [[DST:%dst[0-9]+]] = getelementptr
; CHECK-NEXT:    call i32 @llvm.zyt.asynccopy.p3f32.p1f32(float addrspace(3)* [[DST]], float addrspace(1)* [[SRC]], i32 64)
define spir_kernel void @uniform_branch(float addrspace(1)* %in, i32 %flag) !reqd_work_group_size !10 {
entry:
  %lid = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %c = icmp ne i32 %flag, 0
  br i1 %c, label %then, label %done
then:
  %src = getelementptr float, float addrspace(1)* %in, i32 %lid
  %v = load float, float addrspace(1)* %src
  %dst = getelementptr [64 x float], [64 x float] addrspace(3)* @tile, i32 0, i32 %lid
  store float %v, float addrspace(3)* %dst
  br label %done
done:
  ret void
}

; Left alone: a branch on the local id (only some work-items copy), a
; volatile store, a loaded value used twice, a store between the load and
; the store, and a function whose irreducible loop makes everything
; divergent.
; CHECK-LABEL: define spir_kernel void @divergent_branch(
; CHECK-NOT:   asynccopy
; CHECK:       store float %v
; CHECK-LABEL: define spir_kernel void @kept(
; CHECK-NOT:   asynccopy
; CHECK:       store volatile float %v1
; CHECK:       store float %v2, float addrspace(3)* %d2
; CHECK:       store float %v3
; CHECK-LABEL: define spir_kernel void @irreducible(
; CHECK-NOT:   asynccopy
; CHECK:       ret void
define spir_kernel void @divergent_branch(float addrspace(1)* %in) !reqd_work_group_size !10 {
entry:
  %lid = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %c = icmp ult i32 %lid, 32
  br i1 %c, label %then, label %done
then:
  %src = getelementptr float, float addrspace(1)* %in, i32 %lid
  %v = load float, float addrspace(1)* %src
  %dst = getelementptr [64 x float], [64 x float] addrspace(3)* @tile, i32 0, i32 %lid
  store float %v, float addrspace(3)* %dst
  br label %done
done:
  ret void
}
define spir_kernel void @kept(float addrspace(1)* %in, float addrspace(1)* %out) !reqd_work_group_size !10 {
  %lid = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %src = getelementptr float, float addrspace(1)* %in, i32 %lid
  %dst = getelementptr [64 x float], [64 x float] addrspace(3)* @tile, i32 0, i32 %lid
  %v1 = load float, float addrspace(1)* %src
  store volatile float %v1, float addrspace(3)* %dst
  %v2 = load float, float addrspace(1)* %src
  %d2 = getelementptr [64 x float], [64 x float] addrspace(3)* @tile, i32 0, i32 %lid
  store float %v2, float addrspace(3)* %d2
  store float %v2, float addrspace(1)* %out
  %v3 = load float, float addrspace(1)* %src
  store float 1.0, float addrspace(1)* %in
  store float %v3, float addrspace(3)* %dst
  ret void
}
define spir_kernel void @irreducible(float addrspace(1)* %in, i1 %c, i1 %d) !reqd_work_group_size !10 {
entry:
  %lid = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %src = getelementptr float, float addrspace(1)* %in, i32 %lid
  %dst = getelementptr [64 x float], [64 x float] addrspace(3)* @tile, i32 0, i32 %lid
  %v = load float, float addrspace(1)* %src
  store float %v, float addrspace(3)* %dst
  br i1 %c, label %a, label %b
a:
  br i1 %d, label %b, label %exit
b:
  br i1 %d, label %a, label %exit
exit:
  ret void
}

; Groups of 16 x 4 x 1, of 256 x 1 x 1 or of no required size: unchanged.
; CHECK-LABEL: define spir_kernel void @group16x4(
; CHECK-NOT:   asynccopy
; CHECK-LABEL: define spir_kernel void @group256(
; CHECK-NOT:   asynccopy
; CHECK-LABEL: define spir_kernel void @no_size(
; CHECK-NOT:   asynccopy
; CHECK:       ret void
define spir_kernel void @group16x4(float addrspace(1)* %in) !reqd_work_group_size !11 {
  %lid = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %src = getelementptr float, float addrspace(1)* %in, i32 %lid
  %v = load float, float addrspace(1)* %src
  %dst = getelementptr [64 x float], [64 x float] addrspace(3)* @tile, i32 0, i32 %lid
  store float %v, float addrspace(3)* %dst
  ret void
}
define spir_kernel void @group256(float addrspace(1)* %in) !reqd_work_group_size !12 {
  %lid = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %src = getelementptr float, float addrspace(1)* %in, i32 %lid
  %v = load float, float addrspace(1)* %src
  %dst = getelementptr [64 x float], [64 x float] addrspace(3)* @tile, i32 0, i32 %lid
  store float %v, float addrspace(3)* %dst
  ret void
}
define spir_kernel void @no_size(float addrspace(1)* %in) {
  %lid = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %src = getelementptr float, float addrspace(1)* %in, i32 %lid
  %v = load float, float addrspace(1)* %src
  %dst = getelementptr [64 x float], [64 x float] addrspace(3)* @tile, i32 0, i32 %lid
  store float %v, float addrspace(3)* %dst
  ret void
}
; CHECK: [[TAG]] = !{!"copy"}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
!1 = !{!"copy"}
!10 = !{i32 64, i32 1, i32 1}
!11 = !{i32 16, i32 4, i32 1}
!12 = !{i32 256, i32 1, i32 1}
