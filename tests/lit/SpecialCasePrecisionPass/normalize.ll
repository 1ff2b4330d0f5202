; The normalisation of a vector read from the fragment inputs loses its
; "mediumPrecision" marks (final vector, dot product, reciprocal square
; root), unless every use of the result ends in a cross product. The
; fast-math flags and the marks of the products stay.
; RUN: %pxopt -passes=special-case-precision -S %s | FileCheck %s
target triple = "zyt64"

declare float @llvm.zyt.dot.v3f32(<3 x float>, <3 x float>)
declare float @llvm.zyt.rsqrt.f32(float)

; A stored normalisation computes at full precision.
; CHECK-LABEL: define void @stored(
; CHECK:       %d = call nnan float @llvm.zyt.dot.v3f32({{.*}}){{$}}
; CHECK-NEXT:  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d){{$}}
; CHECK:       %m0 = fmul float {{.*}}, !mediumPrecision !0
; CHECK:       %n = insertelement <3 x float> %n1, float %m2, i32 2{{$}}
define void @stored(<3 x float> addrspace(14)* %in, <3 x float> addrspace(10)* %other, <3 x float> addrspace(15)* %out) {
entry:
  %v = load <3 x float>, <3 x float> addrspace(14)* %in
  %d = call nnan float @llvm.zyt.dot.v3f32(<3 x float> %v, <3 x float> %v), !mediumPrecision !0
  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d), !mediumPrecision !0
  %e0 = extractelement <3 x float> %v, i32 0
  %m0 = fmul float %e0, %r, !mediumPrecision !0
  %e1 = extractelement <3 x float> %v, i32 1
  %m1 = fmul float %e1, %r, !mediumPrecision !0
  %e2 = extractelement <3 x float> %v, i32 2
  %m2 = fmul float %e2, %r, !mediumPrecision !0
  %n0 = insertelement <3 x float> undef, float %m0, i32 0
  %n1 = insertelement <3 x float> %n0, float %m1, i32 1
  %n = insertelement <3 x float> %n1, float %m2, i32 2, !mediumPrecision !0
  store <3 x float> %n, <3 x float> addrspace(15)* %out
  ret void
}

; Used only by a cross product: the marks stay.
; CHECK-LABEL: define void @cross_only(
; CHECK:       %d = call nnan float @llvm.zyt.dot.v3f32({{.*}}), !mediumPrecision !0
; CHECK-NEXT:  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d), !mediumPrecision !0
; CHECK:       %n = insertelement <3 x float> %n1, float %m2, i32 2, !mediumPrecision !0
define void @cross_only(<3 x float> addrspace(14)* %in, <3 x float> addrspace(10)* %other, <3 x float> addrspace(15)* %out) {
entry:
  %v = load <3 x float>, <3 x float> addrspace(14)* %in
  %w = load <3 x float>, <3 x float> addrspace(10)* %other
  %d = call nnan float @llvm.zyt.dot.v3f32(<3 x float> %v, <3 x float> %v), !mediumPrecision !0
  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d), !mediumPrecision !0
  %e0 = extractelement <3 x float> %v, i32 0
  %m0 = fmul float %e0, %r, !mediumPrecision !0
  %e1 = extractelement <3 x float> %v, i32 1
  %m1 = fmul float %e1, %r, !mediumPrecision !0
  %e2 = extractelement <3 x float> %v, i32 2
  %m2 = fmul float %e2, %r, !mediumPrecision !0
  %n0 = insertelement <3 x float> undef, float %m0, i32 0
  %n1 = insertelement <3 x float> %n0, float %m1, i32 1
  %n = insertelement <3 x float> %n1, float %m2, i32 2, !mediumPrecision !0
  %xa0 = extractelement <3 x float> %n, i32 0
  %xb0 = extractelement <3 x float> %w, i32 0
  %xa1 = extractelement <3 x float> %n, i32 1
  %xb1 = extractelement <3 x float> %w, i32 1
  %xa2 = extractelement <3 x float> %n, i32 2
  %xb2 = extractelement <3 x float> %w, i32 2
  %xp0 = fmul float %xa1, %xb2
  %xq0 = fmul float %xa2, %xb1
  %xc0 = fsub float %xp0, %xq0
  %xp1 = fmul float %xa2, %xb0
  %xq1 = fmul float %xa0, %xb2
  %xc1 = fsub float %xp1, %xq1
  %xp2 = fmul float %xa0, %xb1
  %xq2 = fmul float %xa1, %xb0
  %xc2 = fsub float %xp2, %xq2
  %x0 = insertelement <3 x float> undef, float %xc0, i32 0
  %x1 = insertelement <3 x float> %x0, float %xc1, i32 1
  %x = insertelement <3 x float> %x1, float %xc2, i32 2
  store <3 x float> %x, <3 x float> addrspace(15)* %out
  ret void
}

; A cross product and a store: the store needs the precision.
; CHECK-LABEL: define void @cross_and_stored(
; CHECK:       %d = call nnan float @llvm.zyt.dot.v3f32({{.*}}){{$}}
; CHECK-NEXT:  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d){{$}}
; CHECK:       %m0 = fmul float {{.*}}, !mediumPrecision !0
; CHECK:       %n = insertelement <3 x float> %n1, float %m2, i32 2{{$}}
define void @cross_and_stored(<3 x float> addrspace(14)* %in, <3 x float> addrspace(10)* %other, <3 x float> addrspace(15)* %out) {
entry:
  %v = load <3 x float>, <3 x float> addrspace(14)* %in
  %w = load <3 x float>, <3 x float> addrspace(10)* %other
  %d = call nnan float @llvm.zyt.dot.v3f32(<3 x float> %v, <3 x float> %v), !mediumPrecision !0
  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d), !mediumPrecision !0
  %e0 = extractelement <3 x float> %v, i32 0
  %m0 = fmul float %e0, %r, !mediumPrecision !0
  %e1 = extractelement <3 x float> %v, i32 1
  %m1 = fmul float %e1, %r, !mediumPrecision !0
  %e2 = extractelement <3 x float> %v, i32 2
  %m2 = fmul float %e2, %r, !mediumPrecision !0
  %n0 = insertelement <3 x float> undef, float %m0, i32 0
  %n1 = insertelement <3 x float> %n0, float %m1, i32 1
  %n = insertelement <3 x float> %n1, float %m2, i32 2, !mediumPrecision !0
  %xa0 = extractelement <3 x float> %n, i32 0
  %xb0 = extractelement <3 x float> %w, i32 0
  %xa1 = extractelement <3 x float> %n, i32 1
  %xb1 = extractelement <3 x float> %w, i32 1
  %xa2 = extractelement <3 x float> %n, i32 2
  %xb2 = extractelement <3 x float> %w, i32 2
  %xp0 = fmul float %xa1, %xb2
  %xq0 = fmul float %xa2, %xb1
  %xc0 = fsub float %xp0, %xq0
  %xp1 = fmul float %xa2, %xb0
  %xq1 = fmul float %xa0, %xb2
  %xc1 = fsub float %xp1, %xq1
  %xp2 = fmul float %xa0, %xb1
  %xq2 = fmul float %xa1, %xb0
  %xc2 = fsub float %xp2, %xq2
  %x0 = insertelement <3 x float> undef, float %xc0, i32 0
  %x1 = insertelement <3 x float> %x0, float %xc1, i32 1
  %x = insertelement <3 x float> %x1, float %xc2, i32 2
  store <3 x float> %x, <3 x float> addrspace(15)* %out
  store <3 x float> %n, <3 x float> addrspace(15)* %out
  ret void
}

; Through a select and a shuffle into the cross product's operand.
; CHECK-LABEL: define void @cross_through_select_and_shuffle(
; CHECK:       %d = call nnan float @llvm.zyt.dot.v3f32({{.*}}), !mediumPrecision !0
; CHECK-NEXT:  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d), !mediumPrecision !0
; CHECK:       %n = insertelement <3 x float> %n1, float %m2, i32 2, !mediumPrecision !0
define void @cross_through_select_and_shuffle(<3 x float> addrspace(14)* %in, <3 x float> addrspace(10)* %other, <3 x float> addrspace(15)* %out, i1 %c) {
entry:
  %v = load <3 x float>, <3 x float> addrspace(14)* %in
  %w = load <3 x float>, <3 x float> addrspace(10)* %other
  %d = call nnan float @llvm.zyt.dot.v3f32(<3 x float> %v, <3 x float> %v), !mediumPrecision !0
  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d), !mediumPrecision !0
  %e0 = extractelement <3 x float> %v, i32 0
  %m0 = fmul float %e0, %r, !mediumPrecision !0
  %e1 = extractelement <3 x float> %v, i32 1
  %m1 = fmul float %e1, %r, !mediumPrecision !0
  %e2 = extractelement <3 x float> %v, i32 2
  %m2 = fmul float %e2, %r, !mediumPrecision !0
  %n0 = insertelement <3 x float> undef, float %m0, i32 0
  %n1 = insertelement <3 x float> %n0, float %m1, i32 1
  %n = insertelement <3 x float> %n1, float %m2, i32 2, !mediumPrecision !0
  %s = select i1 %c, <3 x float> %n, <3 x float> %w
  %sh = shufflevector <3 x float> %s, <3 x float> undef, <3 x i32> <i32 0, i32 1, i32 2>
  %xa0 = extractelement <3 x float> %sh, i32 0
  %xb0 = extractelement <3 x float> %w, i32 0
  %xa1 = extractelement <3 x float> %sh, i32 1
  %xb1 = extractelement <3 x float> %w, i32 1
  %xa2 = extractelement <3 x float> %sh, i32 2
  %xb2 = extractelement <3 x float> %w, i32 2
  %xp0 = fmul float %xa1, %xb2
  %xq0 = fmul float %xa2, %xb1
  %xc0 = fsub float %xp0, %xq0
  %xp1 = fmul float %xa2, %xb0
  %xq1 = fmul float %xa0, %xb2
  %xc1 = fsub float %xp1, %xq1
  %xp2 = fmul float %xa0, %xb1
  %xq2 = fmul float %xa1, %xb0
  %xc2 = fsub float %xp2, %xq2
  %x0 = insertelement <3 x float> undef, float %xc0, i32 0
  %x1 = insertelement <3 x float> %x0, float %xc1, i32 1
  %x = insertelement <3 x float> %x1, float %xc2, i32 2
  store <3 x float> %x, <3 x float> addrspace(15)* %out
  ret void
}

; A phi into the cross product, and a shuffle of the result stored.
; CHECK-LABEL: define void @cross_through_phi_and_stored_shuffle(
; CHECK:       %d = call nnan float @llvm.zyt.dot.v3f32({{.*}}){{$}}
; CHECK-NEXT:  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d){{$}}
; CHECK:       %m0 = fmul float {{.*}}, !mediumPrecision !0
; CHECK:       %n = insertelement <3 x float> %n1, float %m2, i32 2{{$}}
define void @cross_through_phi_and_stored_shuffle(<3 x float> addrspace(14)* %in, <3 x float> addrspace(10)* %other, <3 x float> addrspace(15)* %out) {
entry:
  %v = load <3 x float>, <3 x float> addrspace(14)* %in
  %w = load <3 x float>, <3 x float> addrspace(10)* %other
  %d = call nnan float @llvm.zyt.dot.v3f32(<3 x float> %v, <3 x float> %v), !mediumPrecision !0
  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d), !mediumPrecision !0
  %e0 = extractelement <3 x float> %v, i32 0
  %m0 = fmul float %e0, %r, !mediumPrecision !0
  %e1 = extractelement <3 x float> %v, i32 1
  %m1 = fmul float %e1, %r, !mediumPrecision !0
  %e2 = extractelement <3 x float> %v, i32 2
  %m2 = fmul float %e2, %r, !mediumPrecision !0
  %n0 = insertelement <3 x float> undef, float %m0, i32 0
  %n1 = insertelement <3 x float> %n0, float %m1, i32 1
  %n = insertelement <3 x float> %n1, float %m2, i32 2, !mediumPrecision !0
  %sh = shufflevector <3 x float> %n, <3 x float> undef, <3 x i32> <i32 2, i32 1, i32 0>
  store <3 x float> %sh, <3 x float> addrspace(15)* %out
  br label %next
next:
  %p = phi <3 x float> [ %n, %entry ]
  %w2 = load <3 x float>, <3 x float> addrspace(10)* %other
  %xa0 = extractelement <3 x float> %p, i32 0
  %xb0 = extractelement <3 x float> %w2, i32 0
  %xa1 = extractelement <3 x float> %p, i32 1
  %xb1 = extractelement <3 x float> %w2, i32 1
  %xa2 = extractelement <3 x float> %p, i32 2
  %xb2 = extractelement <3 x float> %w2, i32 2
  %xp0 = fmul float %xa1, %xb2
  %xq0 = fmul float %xa2, %xb1
  %xc0 = fsub float %xp0, %xq0
  %xp1 = fmul float %xa2, %xb0
  %xq1 = fmul float %xa0, %xb2
  %xc1 = fsub float %xp1, %xq1
  %xp2 = fmul float %xa0, %xb1
  %xq2 = fmul float %xa1, %xb0
  %xc2 = fsub float %xp2, %xq2
  %x0 = insertelement <3 x float> undef, float %xc0, i32 0
  %x1 = insertelement <3 x float> %x0, float %xc1, i32 1
  %x = insertelement <3 x float> %x1, float %xc2, i32 2
  store <3 x float> %x, <3 x float> addrspace(15)* %out
  ret void
}

; cross(n, n) is no cross product: the marks go.
; CHECK-LABEL: define void @cross_with_itself(
; CHECK:       %d = call nnan float @llvm.zyt.dot.v3f32({{.*}}){{$}}
; CHECK-NEXT:  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d){{$}}
; CHECK:       %m0 = fmul float {{.*}}, !mediumPrecision !0
; CHECK:       %n = insertelement <3 x float> %n1, float %m2, i32 2{{$}}
define void @cross_with_itself(<3 x float> addrspace(14)* %in, <3 x float> addrspace(10)* %other, <3 x float> addrspace(15)* %out) {
entry:
  %v = load <3 x float>, <3 x float> addrspace(14)* %in
  %d = call nnan float @llvm.zyt.dot.v3f32(<3 x float> %v, <3 x float> %v), !mediumPrecision !0
  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d), !mediumPrecision !0
  %e0 = extractelement <3 x float> %v, i32 0
  %m0 = fmul float %e0, %r, !mediumPrecision !0
  %e1 = extractelement <3 x float> %v, i32 1
  %m1 = fmul float %e1, %r, !mediumPrecision !0
  %e2 = extractelement <3 x float> %v, i32 2
  %m2 = fmul float %e2, %r, !mediumPrecision !0
  %n0 = insertelement <3 x float> undef, float %m0, i32 0
  %n1 = insertelement <3 x float> %n0, float %m1, i32 1
  %n = insertelement <3 x float> %n1, float %m2, i32 2, !mediumPrecision !0
  %xa0 = extractelement <3 x float> %n, i32 0
  %xb0 = extractelement <3 x float> %n, i32 0
  %xa1 = extractelement <3 x float> %n, i32 1
  %xb1 = extractelement <3 x float> %n, i32 1
  %xa2 = extractelement <3 x float> %n, i32 2
  %xb2 = extractelement <3 x float> %n, i32 2
  %xp0 = fmul float %xa1, %xb2
  %xq0 = fmul float %xa2, %xb1
  %xc0 = fsub float %xp0, %xq0
  %xp1 = fmul float %xa2, %xb0
  %xq1 = fmul float %xa0, %xb2
  %xc1 = fsub float %xp1, %xq1
  %xp2 = fmul float %xa0, %xb1
  %xq2 = fmul float %xa1, %xb0
  %xc2 = fsub float %xp2, %xq2
  %x0 = insertelement <3 x float> undef, float %xc0, i32 0
  %x1 = insertelement <3 x float> %x0, float %xc1, i32 1
  %x = insertelement <3 x float> %x1, float %xc2, i32 2
  store <3 x float> %x, <3 x float> addrspace(15)* %out
  ret void
}

; A vector read from address space 1 keeps its marks.
; CHECK-LABEL: define void @other_space(
; CHECK:       %d = call nnan float @llvm.zyt.dot.v3f32({{.*}}), !mediumPrecision !0
; CHECK-NEXT:  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d), !mediumPrecision !0
; CHECK:       %n = insertelement <3 x float> %n1, float %m2, i32 2, !mediumPrecision !0
define void @other_space(<3 x float> addrspace(14)* %in, <3 x float> addrspace(10)* %other, <3 x float> addrspace(15)* %out, <3 x float> addrspace(1)* %in1) {
entry:
  %v = load <3 x float>, <3 x float> addrspace(1)* %in1
  %d = call nnan float @llvm.zyt.dot.v3f32(<3 x float> %v, <3 x float> %v), !mediumPrecision !0
  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d), !mediumPrecision !0
  %e0 = extractelement <3 x float> %v, i32 0
  %m0 = fmul float %e0, %r, !mediumPrecision !0
  %e1 = extractelement <3 x float> %v, i32 1
  %m1 = fmul float %e1, %r, !mediumPrecision !0
  %e2 = extractelement <3 x float> %v, i32 2
  %m2 = fmul float %e2, %r, !mediumPrecision !0
  %n0 = insertelement <3 x float> undef, float %m0, i32 0
  %n1 = insertelement <3 x float> %n0, float %m1, i32 1
  %n = insertelement <3 x float> %n1, float %m2, i32 2, !mediumPrecision !0
  store <3 x float> %n, <3 x float> addrspace(15)* %out
  ret void
}

; A vector argument keeps its marks.
; CHECK-LABEL: define void @argument(
; CHECK:       %d = call nnan float @llvm.zyt.dot.v3f32({{.*}}), !mediumPrecision !0
; CHECK-NEXT:  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d), !mediumPrecision !0
; CHECK:       %n = insertelement <3 x float> %n1, float %m2, i32 2, !mediumPrecision !0
define void @argument(<3 x float> %v, <3 x float> addrspace(15)* %out) {
entry:
  %d = call nnan float @llvm.zyt.dot.v3f32(<3 x float> %v, <3 x float> %v), !mediumPrecision !0
  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d), !mediumPrecision !0
  %e0 = extractelement <3 x float> %v, i32 0
  %m0 = fmul float %e0, %r, !mediumPrecision !0
  %e1 = extractelement <3 x float> %v, i32 1
  %m1 = fmul float %e1, %r, !mediumPrecision !0
  %e2 = extractelement <3 x float> %v, i32 2
  %m2 = fmul float %e2, %r, !mediumPrecision !0
  %n0 = insertelement <3 x float> undef, float %m0, i32 0
  %n1 = insertelement <3 x float> %n0, float %m1, i32 1
  %n = insertelement <3 x float> %n1, float %m2, i32 2, !mediumPrecision !0
  store <3 x float> %n, <3 x float> addrspace(15)* %out
  ret void
}

; rsqrt first in the products: not recognised.
; CHECK-LABEL: define void @swapped_product(
; CHECK:       %d = call nnan float @llvm.zyt.dot.v3f32({{.*}}), !mediumPrecision !0
; CHECK-NEXT:  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d), !mediumPrecision !0
; CHECK:       %n = insertelement <3 x float> %n1, float %m2, i32 2, !mediumPrecision !0
define void @swapped_product(<3 x float> addrspace(14)* %in, <3 x float> addrspace(10)* %other, <3 x float> addrspace(15)* %out) {
entry:
  %v = load <3 x float>, <3 x float> addrspace(14)* %in
  %d = call nnan float @llvm.zyt.dot.v3f32(<3 x float> %v, <3 x float> %v), !mediumPrecision !0
  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d), !mediumPrecision !0
  %e0 = extractelement <3 x float> %v, i32 0
  %m0 = fmul float %r, %e0, !mediumPrecision !0
  %e1 = extractelement <3 x float> %v, i32 1
  %m1 = fmul float %r, %e1, !mediumPrecision !0
  %e2 = extractelement <3 x float> %v, i32 2
  %m2 = fmul float %r, %e2, !mediumPrecision !0
  %n0 = insertelement <3 x float> undef, float %m0, i32 0
  %n1 = insertelement <3 x float> %n0, float %m1, i32 1
  %n = insertelement <3 x float> %n1, float %m2, i32 2, !mediumPrecision !0
  store <3 x float> %n, <3 x float> addrspace(15)* %out
  ret void
}

; Components assembled from inputs count as read from them.
; CHECK-LABEL: define void @assembled_input(
; CHECK:       %d = call nnan float @llvm.zyt.dot.v3f32({{.*}}){{$}}
; CHECK-NEXT:  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d){{$}}
; CHECK:       %m0 = fmul float {{.*}}, !mediumPrecision !0
; CHECK:       %n = insertelement <3 x float> %n1, float %m2, i32 2{{$}}
define void @assembled_input(float addrspace(14)* %ins, <3 x float> addrspace(15)* %out) {
entry:
  %s = load float, float addrspace(14)* %ins
  %v0 = insertelement <3 x float> zeroinitializer, float %s, i32 1
  %v = shufflevector <3 x float> %v0, <3 x float> undef, <3 x i32> <i32 1, i32 1, i32 1>
  %d = call nnan float @llvm.zyt.dot.v3f32(<3 x float> %v, <3 x float> %v), !mediumPrecision !0
  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d), !mediumPrecision !0
  %e0 = extractelement <3 x float> %v, i32 0
  %m0 = fmul float %e0, %r, !mediumPrecision !0
  %e1 = extractelement <3 x float> %v, i32 1
  %m1 = fmul float %e1, %r, !mediumPrecision !0
  %e2 = extractelement <3 x float> %v, i32 2
  %m2 = fmul float %e2, %r, !mediumPrecision !0
  %n0 = insertelement <3 x float> undef, float %m0, i32 0
  %n1 = insertelement <3 x float> %n0, float %m1, i32 1
  %n = insertelement <3 x float> %n1, float %m2, i32 2, !mediumPrecision !0
  store <3 x float> %n, <3 x float> addrspace(15)* %out
  ret void
}

; The block of the products holds fewer than 12 instructions: never scanned.
; CHECK-LABEL: define void @small_block(
; CHECK:       %d = call nnan float @llvm.zyt.dot.v3f32({{.*}}), !mediumPrecision !0
; CHECK-NEXT:  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d), !mediumPrecision !0
; CHECK:       %n = insertelement <3 x float> %n1, float %m2, i32 2, !mediumPrecision !0
define void @small_block(<3 x float> addrspace(14)* %in, <3 x float> addrspace(10)* %other, <3 x float> addrspace(15)* %out) {
entry:
  %v = load <3 x float>, <3 x float> addrspace(14)* %in
  %d = call nnan float @llvm.zyt.dot.v3f32(<3 x float> %v, <3 x float> %v), !mediumPrecision !0
  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d), !mediumPrecision !0
  br label %body
body:
  %e0 = extractelement <3 x float> %v, i32 0
  %m0 = fmul float %e0, %r, !mediumPrecision !0
  %e1 = extractelement <3 x float> %v, i32 1
  %m1 = fmul float %e1, %r, !mediumPrecision !0
  %e2 = extractelement <3 x float> %v, i32 2
  %m2 = fmul float %e2, %r, !mediumPrecision !0
  %n0 = insertelement <3 x float> undef, float %m0, i32 0
  %n1 = insertelement <3 x float> %n0, float %m1, i32 1
  %n = insertelement <3 x float> %n1, float %m2, i32 2, !mediumPrecision !0
  store <3 x float> %n, <3 x float> addrspace(15)* %out
  ret void
}

; A normalisation without users loses its marks.
; CHECK-LABEL: define void @unused(
; CHECK:       %d = call nnan float @llvm.zyt.dot.v3f32({{.*}}){{$}}
; CHECK-NEXT:  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d){{$}}
; CHECK:       %m0 = fmul float {{.*}}, !mediumPrecision !0
; CHECK:       %n = insertelement <3 x float> %n1, float %m2, i32 2{{$}}
define void @unused(<3 x float> addrspace(14)* %in, <3 x float> addrspace(10)* %other, <3 x float> addrspace(15)* %out) {
entry:
  %v = load <3 x float>, <3 x float> addrspace(14)* %in
  %d = call nnan float @llvm.zyt.dot.v3f32(<3 x float> %v, <3 x float> %v), !mediumPrecision !0
  %r = call nnan float @llvm.zyt.rsqrt.f32(float %d), !mediumPrecision !0
  %e0 = extractelement <3 x float> %v, i32 0
  %m0 = fmul float %e0, %r, !mediumPrecision !0
  %e1 = extractelement <3 x float> %v, i32 1
  %m1 = fmul float %e1, %r, !mediumPrecision !0
  %e2 = extractelement <3 x float> %v, i32 2
  %m2 = fmul float %e2, %r, !mediumPrecision !0
  %n0 = insertelement <3 x float> undef, float %m0, i32 0
  %n1 = insertelement <3 x float> %n0, float %m1, i32 1
  %n = insertelement <3 x float> %n1, float %m2, i32 2, !mediumPrecision !0
  %pad = fadd float 0.0, 0.0
  ret void
}

!0 = !{}
