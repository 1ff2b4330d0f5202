; normalize expanded on the whole vector, x * rsqrt(splat(dot(x, x))), as
; the math built-ins write it: the same rule for the marks as the
; per-element form (final product, dot product, reciprocal square root),
; in blocks of any size. The splat and the fast-math flags stay as they are.
; RUN: %pxopt -passes=special-case-precision -S %s | FileCheck %s
target triple = "zyt64"

declare float @llvm.zyt.dot.f32.v3f32(<3 x float>, <3 x float>)
declare <3 x float> @llvm.zyt.rsqrt.v3f32(<3 x float>)

; Splat by an insertion chain, the result stored: the marks go.
; CHECK-LABEL: define void @insert_chain_stored(
; CHECK:       %d = call nnan float @llvm.zyt.dot.f32.v3f32({{.*}}){{$}}
; CHECK-NEXT:  %s0 = insertelement <3 x float> undef, float %d, i32 0, !mediumPrecision !0
; CHECK:       %r = call nnan <3 x float> @llvm.zyt.rsqrt.v3f32(<3 x float> %s){{$}}
; CHECK-NEXT:  %n = fmul nnan <3 x float> %v, %r{{$}}
define void @insert_chain_stored(<3 x float> addrspace(14)* %in, <3 x float> addrspace(15)* %out) {
entry:
  %v = load <3 x float>, <3 x float> addrspace(14)* %in, !mediumPrecision !0
  %d = call nnan float @llvm.zyt.dot.f32.v3f32(<3 x float> %v, <3 x float> %v), !mediumPrecision !0
  %s0 = insertelement <3 x float> undef, float %d, i32 0, !mediumPrecision !0
  %s1 = insertelement <3 x float> %s0, float %d, i32 1
  %s = insertelement <3 x float> %s1, float %d, i32 2
  %r = call nnan <3 x float> @llvm.zyt.rsqrt.v3f32(<3 x float> %s), !mediumPrecision !0
  %n = fmul nnan <3 x float> %v, %r, !mediumPrecision !0
  store <3 x float> %n, <3 x float> addrspace(15)* %out
  ret void
}

; Splat by a zero-mask shuffle, the input reached through a shuffle.
; CHECK-LABEL: define void @shuffle_splat(
; CHECK:       %d = call float @llvm.zyt.dot.f32.v3f32({{.*}}){{$}}
; CHECK:       %r = call <3 x float> @llvm.zyt.rsqrt.v3f32(<3 x float> %s){{$}}
; CHECK-NEXT:  %n = fmul <3 x float> %v, %r{{$}}
define void @shuffle_splat(<4 x float> addrspace(14)* %in, <3 x float> addrspace(15)* %out) {
entry:
  %w = load <4 x float>, <4 x float> addrspace(14)* %in
  %v = shufflevector <4 x float> %w, <4 x float> undef, <3 x i32> <i32 0, i32 1, i32 2>
  %d = call float @llvm.zyt.dot.f32.v3f32(<3 x float> %v, <3 x float> %v), !mediumPrecision !0
  %s0 = insertelement <3 x float> undef, float %d, i64 0
  %s = shufflevector <3 x float> %s0, <3 x float> poison, <3 x i32> zeroinitializer
  %r = call <3 x float> @llvm.zyt.rsqrt.v3f32(<3 x float> %s), !mediumPrecision !0
  %n = fmul <3 x float> %v, %r, !mediumPrecision !0
  store <3 x float> %n, <3 x float> addrspace(15)* %out
  ret void
}

; Only a cross product uses the result: the marks stay.
; CHECK-LABEL: define void @cross_only(
; CHECK:       %d = call float @llvm.zyt.dot.f32.v3f32({{.*}}), !mediumPrecision !0
; CHECK:       %r = call <3 x float> @llvm.zyt.rsqrt.v3f32(<3 x float> %s), !mediumPrecision !0
; CHECK-NEXT:  %n = fmul <3 x float> %v, %r, !mediumPrecision !0
define void @cross_only(<3 x float> addrspace(14)* %in, <3 x float> addrspace(10)* %other, <3 x float> addrspace(15)* %out) {
entry:
  %v = load <3 x float>, <3 x float> addrspace(14)* %in
  %w = load <3 x float>, <3 x float> addrspace(10)* %other
  %d = call float @llvm.zyt.dot.f32.v3f32(<3 x float> %v, <3 x float> %v), !mediumPrecision !0
  %s0 = insertelement <3 x float> undef, float %d, i64 0
  %s = shufflevector <3 x float> %s0, <3 x float> poison, <3 x i32> zeroinitializer
  %r = call <3 x float> @llvm.zyt.rsqrt.v3f32(<3 x float> %s), !mediumPrecision !0
  %n = fmul <3 x float> %v, %r, !mediumPrecision !0
  %xa1 = extractelement <3 x float> %n, i32 1
  %xb2 = extractelement <3 x float> %w, i32 2
  %xp0 = fmul float %xa1, %xb2
  %xa2 = extractelement <3 x float> %n, i32 2
  %xb1 = extractelement <3 x float> %w, i32 1
  %xq0 = fmul float %xa2, %xb1
  %xc0 = fsub float %xp0, %xq0
  %x0 = insertelement <3 x float> undef, float %xc0, i32 0
  %xb0 = extractelement <3 x float> %w, i32 0
  %xp1 = fmul float %xa2, %xb0
  %xa0 = extractelement <3 x float> %n, i32 0
  %xq1 = fmul float %xa0, %xb2
  %xc1 = fsub float %xp1, %xq1
  %x1 = insertelement <3 x float> %x0, float %xc1, i32 1
  %xp2 = fmul float %xa0, %xb1
  %xq2 = fmul float %xa1, %xb0
  %xc2 = fsub float %xp2, %xq2
  %x = insertelement <3 x float> %x1, float %xc2, i32 2
  store <3 x float> %x, <3 x float> addrspace(15)* %out
  ret void
}

; A cross product and a store: the store needs the precision.
; CHECK-LABEL: define void @cross_and_stored(
; CHECK:       %d = call float @llvm.zyt.dot.f32.v3f32({{.*}}){{$}}
; CHECK:       %r = call <3 x float> @llvm.zyt.rsqrt.v3f32(<3 x float> %s){{$}}
; CHECK-NEXT:  %n = fmul <3 x float> %v, %r{{$}}
define void @cross_and_stored(<3 x float> addrspace(14)* %in, <3 x float> addrspace(10)* %other, <3 x float> addrspace(15)* %out) {
entry:
  %v = load <3 x float>, <3 x float> addrspace(14)* %in
  %w = load <3 x float>, <3 x float> addrspace(10)* %other
  %d = call float @llvm.zyt.dot.f32.v3f32(<3 x float> %v, <3 x float> %v), !mediumPrecision !0
  %s0 = insertelement <3 x float> undef, float %d, i64 0
  %s = shufflevector <3 x float> %s0, <3 x float> poison, <3 x i32> zeroinitializer
  %r = call <3 x float> @llvm.zyt.rsqrt.v3f32(<3 x float> %s), !mediumPrecision !0
  %n = fmul <3 x float> %v, %r, !mediumPrecision !0
  %xa1 = extractelement <3 x float> %n, i32 1
  %xb2 = extractelement <3 x float> %w, i32 2
  %xp0 = fmul float %xa1, %xb2
  %xa2 = extractelement <3 x float> %n, i32 2
  %xb1 = extractelement <3 x float> %w, i32 1
  %xq0 = fmul float %xa2, %xb1
  %xc0 = fsub float %xp0, %xq0
  %x0 = insertelement <3 x float> undef, float %xc0, i32 0
  %xb0 = extractelement <3 x float> %w, i32 0
  %xp1 = fmul float %xa2, %xb0
  %xa0 = extractelement <3 x float> %n, i32 0
  %xq1 = fmul float %xa0, %xb2
  %xc1 = fsub float %xp1, %xq1
  %x1 = insertelement <3 x float> %x0, float %xc1, i32 1
  %xp2 = fmul float %xa0, %xb1
  %xq2 = fmul float %xa1, %xb0
  %xc2 = fsub float %xp2, %xq2
  %x = insertelement <3 x float> %x1, float %xc2, i32 2
  store <3 x float> %x, <3 x float> addrspace(15)* %out
  store <3 x float> %n, <3 x float> addrspace(15)* %out
  ret void
}

; Forms that are no normalisation of an input, or not this one: the marks
; stay. A product with rsqrt first, a vector from address space 10, a dot
; of another vector, a splat missing an element, a splat of two scalars,
; and a shuffle that is no splat.
; CHECK-LABEL: define void @not_recognised(
; CHECK:       %d = call float @llvm.zyt.dot.f32.v3f32({{.*}}), !mediumPrecision !0
; CHECK:       %n1 = fmul {{.*}}, !mediumPrecision !0
; CHECK:       %du = call float @llvm.zyt.dot.f32.v3f32({{.*}}), !mediumPrecision !0
; CHECK:       %r2 = call {{.*}}, !mediumPrecision !0
; CHECK-NEXT:  %n2 = fmul {{.*}}, !mediumPrecision !0
; CHECK:       %r3 = call {{.*}}, !mediumPrecision !0
; CHECK-NEXT:  %n3 = fmul {{.*}}, !mediumPrecision !0
; CHECK:       %r4 = call {{.*}}, !mediumPrecision !0
; CHECK-NEXT:  %n4 = fmul {{.*}}, !mediumPrecision !0
; CHECK:       %r5 = call {{.*}}, !mediumPrecision !0
; CHECK-NEXT:  %n5 = fmul {{.*}}, !mediumPrecision !0
; CHECK:       %r6 = call {{.*}}, !mediumPrecision !0
; CHECK-NEXT:  %n6 = fmul {{.*}}, !mediumPrecision !0
define void @not_recognised(<3 x float> addrspace(14)* %in, <3 x float> addrspace(10)* %uniform, <3 x float> addrspace(15)* %out) {
entry:
  %v = load <3 x float>, <3 x float> addrspace(14)* %in
  %u = load <3 x float>, <3 x float> addrspace(10)* %uniform
  %d = call float @llvm.zyt.dot.f32.v3f32(<3 x float> %v, <3 x float> %v), !mediumPrecision !0
  %splat0 = insertelement <3 x float> undef, float %d, i32 0
  %splat = shufflevector <3 x float> %splat0, <3 x float> poison, <3 x i32> zeroinitializer

  %r1 = call <3 x float> @llvm.zyt.rsqrt.v3f32(<3 x float> %splat), !mediumPrecision !0
  %n1 = fmul <3 x float> %r1, %v, !mediumPrecision !0
  store <3 x float> %n1, <3 x float> addrspace(15)* %out

  %du = call float @llvm.zyt.dot.f32.v3f32(<3 x float> %u, <3 x float> %u), !mediumPrecision !0
  %su0 = insertelement <3 x float> undef, float %du, i32 0
  %su = shufflevector <3 x float> %su0, <3 x float> poison, <3 x i32> zeroinitializer
  %r2 = call <3 x float> @llvm.zyt.rsqrt.v3f32(<3 x float> %su), !mediumPrecision !0
  %n2 = fmul <3 x float> %u, %r2, !mediumPrecision !0
  store <3 x float> %n2, <3 x float> addrspace(15)* %out

  %r3 = call <3 x float> @llvm.zyt.rsqrt.v3f32(<3 x float> %su), !mediumPrecision !0
  %n3 = fmul <3 x float> %v, %r3, !mediumPrecision !0
  store <3 x float> %n3, <3 x float> addrspace(15)* %out

  %p0 = insertelement <3 x float> undef, float %d, i32 0
  %p1 = insertelement <3 x float> %p0, float %d, i32 2
  %p = insertelement <3 x float> %p1, float %d, i32 0
  %r4 = call <3 x float> @llvm.zyt.rsqrt.v3f32(<3 x float> %p), !mediumPrecision !0
  %n4 = fmul <3 x float> %v, %r4, !mediumPrecision !0
  store <3 x float> %n4, <3 x float> addrspace(15)* %out

  %q0 = insertelement <3 x float> undef, float %d, i32 0
  %q1 = insertelement <3 x float> %q0, float %du, i32 1
  %q = insertelement <3 x float> %q1, float %d, i32 2
  %r5 = call <3 x float> @llvm.zyt.rsqrt.v3f32(<3 x float> %q), !mediumPrecision !0
  %n5 = fmul <3 x float> %v, %r5, !mediumPrecision !0
  store <3 x float> %n5, <3 x float> addrspace(15)* %out

  %b = shufflevector <3 x float> %splat0, <3 x float> poison, <3 x i32> <i32 0, i32 1, i32 0>
  %r6 = call <3 x float> @llvm.zyt.rsqrt.v3f32(<3 x float> %b), !mediumPrecision !0
  %n6 = fmul <3 x float> %v, %r6, !mediumPrecision !0
  store <3 x float> %n6, <3 x float> addrspace(15)* %out
  ret void
}

; An insertion that feeds itself in unreachable code is no splat.
; CHECK-LABEL: define void @self_feeding_insert(
; CHECK:       %r = call <3 x float> @llvm.zyt.rsqrt.v3f32(<3 x float> %s), !mediumPrecision !0
define void @self_feeding_insert(<3 x float> addrspace(14)* %in, <3 x float> addrspace(15)* %out) {
entry:
  ret void
dead:
  %v = load <3 x float>, <3 x float> addrspace(14)* %in
  %d = call float @llvm.zyt.dot.f32.v3f32(<3 x float> %v, <3 x float> %v), !mediumPrecision !0
  %s = insertelement <3 x float> %s, float %d, i32 0
  %r = call <3 x float> @llvm.zyt.rsqrt.v3f32(<3 x float> %s), !mediumPrecision !0
  %n = fmul <3 x float> %v, %r, !mediumPrecision !0
  store <3 x float> %n, <3 x float> addrspace(15)* %out
  br label %dead
}

!0 = !{}
