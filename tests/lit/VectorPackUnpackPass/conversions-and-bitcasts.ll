; Conversions to float of bytes or shorts taken from words become unpacks;
; bitcasts that change the element width become shifts and ors.
; RUN: %pxopt -passes=vector-pack-unpack -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-LABEL: define <4 x float> @word_to_uchar4(
; CHECK-NEXT:    %VectorUnpck = call <4 x float> @llvm.zyt.unpacku.v4f32.i32(i32 %w, i32 8)
; CHECK-NEXT:    ret <4 x float> %VectorUnpck
define <4 x float> @word_to_uchar4(i32 %w) {
  %b = bitcast i32 %w to <4 x i8>
  %f = call <4 x float> @_Z14convert_float4Dv4_h(<4 x i8> %b)
  ret <4 x float> %f
}

; Two words of signed shorts: one unpack per word, gathered in order.
; CHECK-LABEL: define <4 x float> @words_to_short4(
; CHECK-NEXT:    [[W0:%.*]] = extractelement <2 x i32> %w, i32 0
; CHECK-NEXT:    %VectorUnpck = call <2 x float> @llvm.zyt.unpack.v2f32.i32(i32 [[W0]], i32 16)
; CHECK-NEXT:    [[W1:%.*]] = extractelement <2 x i32> %w, i32 1
; CHECK-NEXT:    %VectorUnpck1 = call <2 x float> @llvm.zyt.unpack.v2f32.i32(i32 [[W1]], i32 16)
; CHECK:         insertelement <4 x float> {{.*}}, i32 3
; CHECK-NEXT:    ret <4 x float>
define <4 x float> @words_to_short4(<2 x i32> %w) {
  %s = bitcast <2 x i32> %w to <4 x i16>
  %f = call <4 x float> @_Z14convert_float4Dv4_s(<4 x i16> %s)
  ret <4 x float> %f
}

; Ints are not unpacked; half arguments never match.
; CHECK-LABEL: define <4 x float> @not_unpacked(
; CHECK-NOT:     llvm.zyt.unpack
; CHECK:         ret
define <4 x float> @not_unpacked(<4 x i32> %w, <2 x i32> %h) {
  %i = bitcast <4 x i32> %w to <4 x float>
  %f = call <4 x float> @_Z18convert_float4_rteDv4_i(<4 x i32> %w)
  ret <4 x float> %f
}

; A word as four bytes: shifts by 8, 16 and 24, four truncations.
; CHECK-LABEL: define <4 x i8> @word_to_bytes(
; CHECK-NEXT:    [[B0:%.*]] = trunc i32 %w to i8
; CHECK-NEXT:    [[V0:%.*]] = insertelement <4 x i8> undef, i8 [[B0]], i32 0
; CHECK-NEXT:    [[S1:%.*]] = lshr i32 %w, 8
; CHECK-NEXT:    [[B1:%.*]] = trunc i32 [[S1]] to i8
; CHECK-NEXT:    [[V1:%.*]] = insertelement <4 x i8> [[V0]], i8 [[B1]], i32 1
; CHECK-NEXT:    [[S2:%.*]] = lshr i32 %w, 16
; CHECK:         [[S3:%.*]] = lshr i32 %w, 24
; CHECK:         ret <4 x i8>
define <4 x i8> @word_to_bytes(i32 %w) {
  %b = bitcast i32 %w to <4 x i8>
  ret <4 x i8> %b
}

; Two halves as a word: two bitcasts to i16, two extensions, one shift.
; CHECK-LABEL: define i32 @halves_to_word(
; CHECK-NEXT:    [[H0:%.*]] = extractelement <2 x half> %h, i32 0
; CHECK-NEXT:    [[I0:%.*]] = bitcast half [[H0]] to i16
; CHECK-NEXT:    [[Z0:%.*]] = zext i16 [[I0]] to i32
; CHECK-NEXT:    [[H1:%.*]] = extractelement <2 x half> %h, i32 1
; CHECK-NEXT:    [[I1:%.*]] = bitcast half [[H1]] to i16
; CHECK-NEXT:    [[Z1:%.*]] = zext i16 [[I1]] to i32
; CHECK-NEXT:    [[S1:%.*]] = shl i32 [[Z1]], 16
; CHECK-NEXT:    [[R:%.*]] = or i32 [[S1]], [[Z0]]
; CHECK-NEXT:    ret i32 [[R]]
define i32 @halves_to_word(<2 x half> %h) {
  %w = bitcast <2 x half> %h to i32
  ret i32 %w
}

; Equal widths and 64-bit scalars stay.
; CHECK-LABEL: define void @kept(
; CHECK-NEXT:    %a = bitcast <4 x i32> %v to <4 x float>
; CHECK-NEXT:    %b = bitcast <2 x i32> %d to i64
; CHECK-NEXT:    %c = bitcast double %x to <4 x i16>
; CHECK-NEXT:    call void @keep(<4 x float> %a, i64 %b, <4 x i16> %c)
define void @kept(<4 x i32> %v, <2 x i32> %d, double %x) {
  %a = bitcast <4 x i32> %v to <4 x float>
  %b = bitcast <2 x i32> %d to i64
  %c = bitcast double %x to <4 x i16>
  call void @keep(<4 x float> %a, i64 %b, <4 x i16> %c)
  ret void
}

declare <4 x float> @_Z14convert_float4Dv4_h(<4 x i8>)
declare <4 x float> @_Z14convert_float4Dv4_s(<4 x i16>)
declare <4 x float> @_Z18convert_float4_rteDv4_i(<4 x i32>)
declare void @keep(<4 x float>, i64, <4 x i16>)

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
