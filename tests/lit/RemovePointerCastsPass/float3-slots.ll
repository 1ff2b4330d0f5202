; Wider accesses of a three-element slot through casts become three-element
; accesses of the slot with a widening or narrowing shuffle.
; RUN: %pxopt -passes=remove-pointer-casts -S %s | FileCheck %s
target triple = "zyt64"

; float3 read and written as float4: the load reads three lanes and widens
; them; the store of a widened float3 stores that float3.
; CHECK-LABEL: define <4 x float> @float3_as_float4(
; CHECK-NEXT:    %v = alloca <3 x float>, align 16
; CHECK-NEXT:    store <3 x float> %x, <3 x float>* %v, align 16
; CHECK-NEXT:    [[L:%.*]] = load <3 x float>, <3 x float>* %v, align 16
; CHECK-NEXT:    %w = shufflevector <3 x float> [[L]], <3 x float> undef, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
; CHECK-NEXT:    ret <4 x float> %w
define <4 x float> @float3_as_float4(<3 x float> %x) {
  %v = alloca <3 x float>, align 16
  %c = bitcast <3 x float>* %v to <4 x float>*
  %wide = shufflevector <3 x float> %x, <3 x float> undef, <4 x i32> <i32 0, i32 1, i32 2, i32 undef>
  store <4 x float> %wide, <4 x float>* %c, align 16
  %w = load <4 x float>, <4 x float>* %c, align 16
  ret <4 x float> %w
}

; A stored value that is no widening is narrowed; a chain of casts is
; followed, and the casts go with their last access.
; CHECK-LABEL: define void @chain(
; CHECK-NEXT:    %v = alloca <3 x i32>, align 16
; CHECK-NEXT:    [[N:%.*]] = shufflevector <4 x i32> %y, <4 x i32> undef, <3 x i32> <i32 0, i32 1, i32 2>
; CHECK-NEXT:    store <3 x i32> [[N]], <3 x i32>* %v, align 16
; CHECK-NEXT:    ret void
define void @chain(<4 x i32> %y) {
  %v = alloca <3 x i32>, align 16
  %c1 = bitcast <3 x i32>* %v to i8*
  %c2 = bitcast i8* %c1 to <4 x i32>*
  store <4 x i32> %y, <4 x i32>* %c2, align 16
  ret void
}

; Left alone: another element type, plain three-element accesses, array
; allocations, slots outside the entry block, volatile accesses.
; CHECK-LABEL: define void @untouched(
; CHECK:         load <4 x i32>, <4 x i32>* %c
; CHECK:         load <3 x float>, <3 x float>* %v
; CHECK:         load <4 x float>, <4 x float>* %ac
; CHECK:         load volatile <4 x float>, <4 x float>* %vc
; CHECK:         load <4 x float>, <4 x float>* %lc
define void @untouched(<4 x float> addrspace(1)* %out) {
entry:
  %v = alloca <3 x float>, align 16
  %c = bitcast <3 x float>* %v to <4 x i32>*
  %a = load <4 x i32>, <4 x i32>* %c
  %b = load <3 x float>, <3 x float>* %v
  %arr = alloca <3 x float>, i32 2, align 16
  %ac = bitcast <3 x float>* %arr to <4 x float>*
  %d = load <4 x float>, <4 x float>* %ac
  %vv = alloca <3 x float>, align 16
  %vc = bitcast <3 x float>* %vv to <4 x float>*
  %f = load volatile <4 x float>, <4 x float>* %vc
  br label %next
next:
  %late = alloca <3 x float>, align 16
  %lc = bitcast <3 x float>* %late to <4 x float>*
  %e = load <4 x float>, <4 x float>* %lc
  store <4 x float> %e, <4 x float> addrspace(1)* %out
  ret void
}
