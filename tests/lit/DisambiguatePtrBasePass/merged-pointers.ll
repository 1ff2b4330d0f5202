; Accesses through pointers merged from several globals of the dedicated
; spaces are copied once per global behind a switch on the chosen one.
; RUN: %pxopt -passes=disambiguate-ptr-base -S %s | FileCheck %s
target triple = "zyt64"

@g0 = addrspace(13) global [4 x float] zeroinitializer
@g1 = addrspace(13) global [4 x float] zeroinitializer
@g2 = addrspace(13) global [4 x float] zeroinitializer
@other = addrspace(11) global [4 x float] zeroinitializer
@other2 = addrspace(11) global [4 x float] zeroinitializer

; The scan of @g0 meets its later uses first: @phi_tree_store below takes
; the numbers 0 and 1, and this second rewrite continues with 2 and 3.
; CHECK-LABEL: define float @select_load(
; CHECK:         %sel_dref = select i1 %c, i32 2, i32 3
; CHECK:         switch i32 %sel_dref, label %deref2 [
; CHECK-NEXT:      i32 3, label %deref3
; CHECK-NEXT:    ]
; CHECK:       deref2:
; CHECK-NEXT:    [[E0:%.*]] = getelementptr [4 x float], [4 x float] addrspace(13)* @g0, i32 0, i32 %i
; CHECK-NEXT:    [[L0:%.*]] = load float, float addrspace(13)* [[E0]], align 4
; CHECK-NEXT:    br label %deref_join
; CHECK:       deref3:
; CHECK-NEXT:    [[E1:%.*]] = getelementptr [4 x float], [4 x float] addrspace(13)* @g1, i32 0, i32 %i
; CHECK-NEXT:    [[L1:%.*]] = load float, float addrspace(13)* [[E1]], align 4
; CHECK-NEXT:    br label %deref_join
; CHECK:       deref_join:
; CHECK-NEXT:    %disambiguate.ptr = phi float [ [[L0]], %deref2 ], [ [[L1]], %deref3 ]
; CHECK-NEXT:    %r = fadd float %disambiguate.ptr, 1.0
define float @select_load(i1 %c, i32 %i) {
  %p = select i1 %c, [4 x float] addrspace(13)* @g0, [4 x float] addrspace(13)* @g1
  %e = getelementptr [4 x float], [4 x float] addrspace(13)* %p, i32 0, i32 %i
  %v = load float, float addrspace(13)* %e, align 4
  %r = fadd float %v, 1.0
  ret float %r
}

; A nested tree numbers each global once; a store is copied with no phi.
; CHECK-LABEL: define void @phi_tree_store(
; CHECK:       mid:
; CHECK-NEXT:    %sel_dref1 = select i1 %d, i32 1, i32 0
; CHECK:       join:
; CHECK-NEXT:    %sel_dref = phi i32 [ 0, %entry ], [ %sel_dref1, %mid ]
; CHECK:         switch i32 %sel_dref, label %deref0 [
; CHECK-NEXT:      i32 1, label %deref1
; CHECK-NEXT:    ]
; CHECK:       deref0:
; CHECK-NEXT:    [[E2:%.*]] = getelementptr [4 x float], [4 x float] addrspace(13)* @g0, i32 0, i32 3
; CHECK-NEXT:    store float %x, float addrspace(13)* [[E2]]
; CHECK:       deref1:
; CHECK-NEXT:    [[E3:%.*]] = getelementptr [4 x float], [4 x float] addrspace(13)* @g1, i32 0, i32 3
; CHECK-NEXT:    store float %x, float addrspace(13)* [[E3]]
; CHECK:       deref_join:
; CHECK-NEXT:    ret void
define void @phi_tree_store(i1 %c, i1 %d, float %x) {
entry:
  br i1 %c, label %join, label %mid
mid:
  %inner = select i1 %d, [4 x float] addrspace(13)* @g1, [4 x float] addrspace(13)* @g0
  br label %join
join:
  %p = phi [4 x float] addrspace(13)* [ @g0, %entry ], [ %inner, %mid ]
  %e = getelementptr [4 x float], [4 x float] addrspace(13)* %p, i32 0, i32 3
  store float %x, float addrspace(13)* %e
  ret void
}

; Globals of other spaces, and a merged pointer that is stored rather than
; accessed, are left alone.
; CHECK-LABEL: define void @left_alone(
; CHECK:         %p = select i1 %c, [4 x float] addrspace(11)* @other, [4 x float] addrspace(11)* @other2
; CHECK:         %q = select i1 %c, [4 x float] addrspace(13)* @g2, [4 x float] addrspace(13)* @g1
; CHECK:         store [4 x float] addrspace(13)* %q, [4 x float] addrspace(13)* addrspace(1)* null
; CHECK-NOT:     switch
define void @left_alone(i1 %c) {
  %p = select i1 %c, [4 x float] addrspace(11)* @other, [4 x float] addrspace(11)* @other2
  %e = getelementptr [4 x float], [4 x float] addrspace(11)* %p, i32 0, i32 1
  %v = load float, float addrspace(11)* %e
  %q = select i1 %c, [4 x float] addrspace(13)* @g2, [4 x float] addrspace(13)* @g1
  store [4 x float] addrspace(13)* %q, [4 x float] addrspace(13)* addrspace(1)* null
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
