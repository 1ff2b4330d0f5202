; Two processes (different allocation addresses) write the same text: merged
; groups and members follow module order, never type-object addresses.
; RUN: %pxopt -passes=kld-global-merge -S %s > %t.first
; RUN: %pxopt -passes=kld-global-merge -S %s > %t.second
; RUN: diff %t.first %t.second
; RUN: FileCheck %s < %t.first
; Groups come in the order of their scalar types (floating point before
; integers, narrower integers first), members in module order.
target triple = "zyt64"

; CHECK: %0 = type { [2 x float], [2 x <2 x float>] }
; CHECK: %1 = type { [2 x i16], i16 }
; CHECK: %2 = type { [2 x i32], i32, [3 x i32] }
; CHECK: @MergedGlobal = internal addrspace(2) constant %0
; CHECK: @MergedGlobal.1 = internal addrspace(2) constant %1
; CHECK: @MergedGlobal.2 = internal addrspace(2) constant %2
@i1 = addrspace(2) constant [2 x i32] [i32 1, i32 2], align 4
@f1 = addrspace(2) constant [2 x float] [float 1.0, float 2.0], align 4
@h1 = addrspace(2) constant [2 x i16] [i16 1, i16 2], align 2
@i2 = addrspace(2) constant i32 3, align 4
@f2 = addrspace(2) constant [2 x <2 x float>] zeroinitializer, align 8
@h2 = addrspace(2) constant i16 4, align 2
@i3 = addrspace(2) constant [3 x i32] [i32 5, i32 6, i32 7], align 4

define i32 @use(i32 %k) {
  %a = getelementptr [2 x i32], [2 x i32] addrspace(2)* @i1, i32 0, i32 %k
  %b = getelementptr [2 x float], [2 x float] addrspace(2)* @f1, i32 0, i32 %k
  %c = getelementptr [2 x i16], [2 x i16] addrspace(2)* @h1, i32 0, i32 %k
  %d = load i32, i32 addrspace(2)* @i2
  %e = getelementptr [2 x <2 x float>], [2 x <2 x float>] addrspace(2)* @f2, i32 0, i32 %k
  %f = load i16, i16 addrspace(2)* @h2
  %g = getelementptr [3 x i32], [3 x i32] addrspace(2)* @i3, i32 0, i32 %k
  %va = load i32, i32 addrspace(2)* %a
  %vb = load float, float addrspace(2)* %b
  %vc = load i16, i16 addrspace(2)* %c
  %ve = load <2 x float>, <2 x float> addrspace(2)* %e
  %vg = load i32, i32 addrspace(2)* %g
  ret i32 %va
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
