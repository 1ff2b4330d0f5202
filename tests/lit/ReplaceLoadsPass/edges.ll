; A load of a single-use pointer phi is moved onto the incoming edges.
; RUN: %pxopt -passes=replace-loads -S %s | FileCheck %s
target triple = "zyt64"

@a = addrspace(10) global [4 x float] zeroinitializer
@b = addrspace(10) global [4 x float] zeroinitializer

; CHECK-LABEL: define float @two_edges(
; CHECK:       left:
; CHECK-NEXT:    br label %[[EDGE_L:[0-9]+]]
; CHECK:       right:
; CHECK-NEXT:    br label %[[EDGE_R:[0-9]+]]
; CHECK:       [[EDGE_L]]:
; CHECK-NEXT:    [[VL:%.*]] = load volatile float, float addrspace(10)* %pa, align 8
; CHECK-NEXT:    br label %join
; CHECK:       [[EDGE_R]]:
; CHECK-NEXT:    [[VR:%.*]] = load volatile float, float addrspace(10)* %pb, align 8
; CHECK-NEXT:    br label %join
; CHECK:       join:
; CHECK-NEXT:    [[V:%.*]] = phi float [ [[VL]], %[[EDGE_L]] ], [ [[VR]], %[[EDGE_R]] ]
; CHECK-NEXT:    %n = phi i32 [ 1, %[[EDGE_L]] ], [ 2, %[[EDGE_R]] ]
; CHECK-NEXT:    %r = fadd float [[V]], 1.0
define float @two_edges(i1 %c, i32 %i) {
entry:
  %pa = getelementptr [4 x float], [4 x float] addrspace(10)* @a, i32 0, i32 %i
  %pb = getelementptr [4 x float], [4 x float] addrspace(10)* @b, i32 0, i32 %i
  br i1 %c, label %left, label %right
left:
  br label %join
right:
  br label %join
join:
  %p = phi float addrspace(10)* [ %pa, %left ], [ %pb, %right ]
  %n = phi i32 [ 1, %left ], [ 2, %right ]
  %v = load volatile float, float addrspace(10)* %p, align 8
  %r = fadd float %v, 1.0
  ret float %r
}

; Left alone: a phi with a second use, a write before the load, an atomic
; load, a load in another block, and two edges from one block.
; CHECK-LABEL: define float @left_alone(
; CHECK:         %v1 = load float, float addrspace(10)* %p1
; CHECK:         %v2 = load float, float addrspace(10)* %p2
; CHECK:         %v3 = load atomic i32, i32 addrspace(10)* %p3 monotonic, align 4
; CHECK:         %v4 = load float, float addrspace(10)* %p4
; CHECK:         %v5 = load float, float addrspace(10)* %p5
define float @left_alone(i1 %c, i32 %i, float addrspace(10)* %out, i32 addrspace(10)* %ia, i32 addrspace(10)* %ib) {
entry:
  %pa = getelementptr [4 x float], [4 x float] addrspace(10)* @a, i32 0, i32 %i
  %pb = getelementptr [4 x float], [4 x float] addrspace(10)* @b, i32 0, i32 %i
  br i1 %c, label %left, label %right
left:
  br label %join
right:
  br label %join
join:
  %p1 = phi float addrspace(10)* [ %pa, %left ], [ %pb, %right ]
  %p2 = phi float addrspace(10)* [ %pa, %left ], [ %pb, %right ]
  %p3 = phi i32 addrspace(10)* [ %ia, %left ], [ %ib, %right ]
  %p4 = phi float addrspace(10)* [ %pa, %left ], [ %pb, %right ]
  store float 0.0, float addrspace(10)* %p1
  %v1 = load float, float addrspace(10)* %p1
  store float 0.0, float addrspace(10)* %out
  %v2 = load float, float addrspace(10)* %p2
  %v3 = load atomic i32, i32 addrspace(10)* %p3 monotonic, align 4
  br label %next
next:
  %v4 = load float, float addrspace(10)* %p4
  %sel = select i1 %c, float addrspace(10)* %pa, float addrspace(10)* %pb
  br i1 %c, label %twice, label %twice
twice:
  %p5 = phi float addrspace(10)* [ %sel, %next ], [ %sel, %next ]
  %v5 = load float, float addrspace(10)* %p5
  %f = sitofp i32 %v3 to float
  %s1 = fadd float %v1, %v2
  %s2 = fadd float %s1, %f
  %s3 = fadd float %s2, %v4
  %s4 = fadd float %s3, %v5
  ret float %s4
}

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
