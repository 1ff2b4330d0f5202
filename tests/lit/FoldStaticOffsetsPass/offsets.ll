; Loads and stores at a global plus a constant offset become offset calls,
; outside the address spaces the writer addresses itself.
; RUN: %pxopt -passes=fold-static-offsets -S %s | FileCheck %s
; RUN: %pxopt -passes=fold-load-uniform-static-offsets-in-phi -S %s | FileCheck %s --check-prefix=PHI
target triple = "zyt64"

@ints2 = addrspace(2) global [4 x i32] zeroinitializer
@floats2 = addrspace(2) global [8 x float] zeroinitializer
@ints1 = addrspace(1) global [4 x i32] zeroinitializer
@ints3 = addrspace(3) global [4 x i32] zeroinitializer
@ints11 = addrspace(11) global [4 x i32] zeroinitializer
@ints19 = addrspace(19) global [4 x i32] zeroinitializer
@ints21 = addrspace(21) global [4 x i32] zeroinitializer

; CHECK-LABEL: define void @loads_and_stores(
; CHECK:         %third = call i32 @"VEM::LoadWithOffset"([4 x i32] addrspace(2)* @ints2, i32 8)
; CHECK:         %first = call i32 @"VEM::LoadWithOffset"([4 x i32] addrspace(2)* @ints2, i32 0)
; CHECK:         %whole = load [4 x i32], [4 x i32] addrspace(2)* @ints2
; CHECK:         %f = call float @"VEM::LoadWithOffset.1"([8 x float] addrspace(2)* @floats2, i32 16)
; CHECK:         %neg = load i32, i32 addrspace(2)* %negp
; CHECK:         %dyn = load i32, i32 addrspace(2)* %dynp
; CHECK:         %vol = load volatile i32, i32 addrspace(2)* %third.p
; CHECK:         %g1 = load i32, i32 addrspace(1)* %g1p
; CHECK:         %g3 = load i32, i32 addrspace(3)* %g3p
; CHECK:         %g11 = load i32, i32 addrspace(11)* %g11p
; CHECK:         %g19 = load i32, i32 addrspace(19)* %g19p
; CHECK:         %g21 = load i32, i32 addrspace(21)* %g21p
; CHECK:         call void @"VEM::StoreWithOffset"(float 1.000000e+00, [8 x float] addrspace(2)* @floats2, i32 16)
; CHECK:         store atomic i32 1, i32 addrspace(2)* %third.p monotonic, align 4
; CHECK:         store i32 1, i32 addrspace(11)* %g11p
; CHECK:         call void @"VEM::StoreWithOffset.2"(i32 1, [4 x i32] addrspace(19)* @ints19, i32 4)
; CHECK:         call void @"VEM::StoreWithOffset.3"(i32 1, [4 x i32] addrspace(21)* @ints21, i32 4)
; CHECK:         ret void
define void @loads_and_stores(i32 %i) {
  %third.p = getelementptr [4 x i32], [4 x i32] addrspace(2)* @ints2, i32 0, i32 2
  %third = load i32, i32 addrspace(2)* %third.p
  %first.p = bitcast [4 x i32] addrspace(2)* @ints2 to i32 addrspace(2)*
  %first = load i32, i32 addrspace(2)* %first.p
  %whole = load [4 x i32], [4 x i32] addrspace(2)* @ints2
  %f.p = getelementptr [8 x float], [8 x float] addrspace(2)* @floats2, i32 0, i32 4
  %f = load float, float addrspace(2)* %f.p
  %negp = getelementptr [4 x i32], [4 x i32] addrspace(2)* @ints2, i32 0, i32 -1
  %neg = load i32, i32 addrspace(2)* %negp
  %dynp = getelementptr [4 x i32], [4 x i32] addrspace(2)* @ints2, i32 0, i32 %i
  %dyn = load i32, i32 addrspace(2)* %dynp
  %vol = load volatile i32, i32 addrspace(2)* %third.p
  %g1p = getelementptr [4 x i32], [4 x i32] addrspace(1)* @ints1, i32 0, i32 1
  %g1 = load i32, i32 addrspace(1)* %g1p
  %g3p = getelementptr [4 x i32], [4 x i32] addrspace(3)* @ints3, i32 0, i32 1
  %g3 = load i32, i32 addrspace(3)* %g3p
  %g11p = getelementptr [4 x i32], [4 x i32] addrspace(11)* @ints11, i32 0, i32 1
  %g11 = load i32, i32 addrspace(11)* %g11p
  %g19p = getelementptr [4 x i32], [4 x i32] addrspace(19)* @ints19, i32 0, i32 1
  %g19 = load i32, i32 addrspace(19)* %g19p
  %g21p = getelementptr [4 x i32], [4 x i32] addrspace(21)* @ints21, i32 0, i32 1
  %g21 = load i32, i32 addrspace(21)* %g21p
  store float 1.0, float addrspace(2)* %f.p
  store atomic i32 1, i32 addrspace(2)* %third.p monotonic, align 4
  store i32 1, i32 addrspace(11)* %g11p
  store i32 1, i32 addrspace(19)* %g19p
  store i32 1, i32 addrspace(21)* %g21p
  ret void
}

; Loads feeding phis, through phis alone, fold, except those of the spaces
; the writer addresses itself (a buffer's %a, a local %e stay loads).
; PHI-LABEL: define i32 @phi_loads(
; PHI:         %a = load i32, i32 addrspace(1)* %pa
; PHI:         %c = load i32, i32 addrspace(1)* %pc
; PHI:         %b = call i32 @"VEM::LoadWithOffset"([4 x i32] addrspace(2)* @ints2, i32 4)
; PHI:         %e = load i32, i32 addrspace(3)* %pe
; PHI:         %m = phi i32 [ %a, %entry ], [ %n, %inner ], [ %e, %other ]
define i32 @phi_loads(i1 %x) {
entry:
  %pa = getelementptr [4 x i32], [4 x i32] addrspace(1)* @ints1, i32 0, i32 1
  %a = load i32, i32 addrspace(1)* %pa
  %pc = getelementptr [4 x i32], [4 x i32] addrspace(1)* @ints1, i32 0, i32 2
  %c = load i32, i32 addrspace(1)* %pc
  %d = add i32 %c, 1
  br i1 %x, label %join, label %other
other:
  %pb = getelementptr [4 x i32], [4 x i32] addrspace(2)* @ints2, i32 0, i32 1
  %b = load i32, i32 addrspace(2)* %pb
  %pe = getelementptr [4 x i32], [4 x i32] addrspace(3)* @ints3, i32 0, i32 1
  %e = load i32, i32 addrspace(3)* %pe
  br i1 %x, label %inner, label %join
inner:
  %n = phi i32 [ %b, %other ]
  br label %join
join:
  %m = phi i32 [ %a, %entry ], [ %n, %inner ], [ %e, %other ]
  %r = add i32 %m, %d
  ret i32 %r
}

; The declarations follow everything else, loads first, one per type.
; CHECK-LABEL: define i32 @phi_loads(
; CHECK:       declare i32 @"VEM::LoadWithOffset"([4 x i32] addrspace(2)*, i32)
; CHECK:       declare float @"VEM::LoadWithOffset.1"([8 x float] addrspace(2)*, i32)
; CHECK:       declare void @"VEM::StoreWithOffset"(float, [8 x float] addrspace(2)*, i32)
; CHECK:       declare void @"VEM::StoreWithOffset.2"(i32, [4 x i32] addrspace(19)*, i32)
; CHECK:       declare void @"VEM::StoreWithOffset.3"(i32, [4 x i32] addrspace(21)*, i32)
; PHI:         declare i32 @"VEM::LoadWithOffset"([4 x i32] addrspace(2)*, i32)
; PHI-NOT:     declare

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
