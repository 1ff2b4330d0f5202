; Vector loads and stores of global-like memory as whole words.
; RUN: %pxopt -passes=vector-pack-unpack -S %s | FileCheck %s
target triple = "zyt64"

@printed = internal addrspace(2) constant <4 x i8> <i8 1, i8 2, i8 3, i8 4>
@fmt = internal addrspace(2) constant [3 x i8] c"%d\00"

; Bytes read only to be converted as uchar4: one unpack, no shifts.
; CHECK-LABEL: define <4 x float> @uchar4_converted(
; CHECK-NEXT:    %UnPckPtr = bitcast <4 x i8> addrspace(1)* %p to i32 addrspace(1)*
; CHECK-NEXT:    %RawLoad = load i32, i32 addrspace(1)* %UnPckPtr, align 4, !tag
; CHECK-NEXT:    %VectorUnpck = call <4 x float> @llvm.zyt.unpacku.v4f32.i32(i32 %RawLoad, i32 8), !tag
; CHECK-NOT:     lshr
; CHECK-NOT:     @_Z14convert_float4
; CHECK:         ret <4 x float>
define <4 x float> @uchar4_converted(<4 x i8> addrspace(1)* %p) {
  %v = load <4 x i8>, <4 x i8> addrspace(1)* %p, align 4, !tag !0
  %f = call <4 x float> @_Z14convert_float4Dv4_h(<4 x i8> %v)
  ret <4 x float> %f
}

; Converted as uchar4 and as char4: the shifts.
; CHECK-LABEL: define <4 x float> @mixed_signedness(
; CHECK:         %RawLoad = load i32
; CHECK-NEXT:    %VecUnpackData = trunc i32 %RawLoad to i8
; CHECK-NEXT:    %UnpackedResult = insertelement <4 x i8> undef, i8 %VecUnpackData, i32 0
; CHECK-NEXT:    %RawUnpack = lshr i32 %RawLoad, 8
; CHECK:         %RawUnpack{{[0-9]+}} = lshr i32 %RawLoad, 16
; CHECK:         %RawUnpack{{[0-9]+}} = lshr i32 %RawLoad, 24
; CHECK:         call <4 x float> @_Z14convert_float4Dv4_h(<4 x i8> %UnpackedResult
; CHECK:         call <4 x float> @_Z14convert_float4Dv4_c(<4 x i8> %UnpackedResult
define <4 x float> @mixed_signedness(<4 x i8> addrspace(1)* %p) {
  %v = load <4 x i8>, <4 x i8> addrspace(1)* %p, align 4
  %f = call <4 x float> @_Z14convert_float4Dv4_h(<4 x i8> %v)
  %g = call <4 x float> @_Z14convert_float4Dv4_c(<4 x i8> %v)
  %s = fadd <4 x float> %f, %g
  ret <4 x float> %s
}

; Three bytes: one word, elements 0 to 2.
; CHECK-LABEL: define <3 x i8> @char3_load(
; CHECK:         %RawLoad = load i32
; CHECK:         insertelement <3 x i8> {{.*}}, i32 2
; CHECK-NOT:     insertelement
; CHECK:         ret <3 x i8>
define <3 x i8> @char3_load(<3 x i8> addrspace(3)* %p) {
  %v = load <3 x i8>, <3 x i8> addrspace(3)* %p, align 4
  ret <3 x i8> %v
}

; Three shorts: one packed word, then element 2 alone through a short
; pointer two elements on.
; CHECK-LABEL: define void @short3_store(
; CHECK:         %UnPckPtr = bitcast <3 x i16> addrspace(1)* %p to i32 addrspace(1)*
; CHECK-NEXT:    %UnPckPtr1 = bitcast <3 x i16> addrspace(1)* %p to i16 addrspace(1)*
; CHECK:         %PackShr = shl i32 %PackZExt{{[0-9]+}}, 16
; CHECK:         store i32 %Pack{{[0-9]*}}, i32 addrspace(1)* %UnPckPtr, align 4
; CHECK-NEXT:    %Offset = getelementptr i16, i16 addrspace(1)* %UnPckPtr1, i32 2
; CHECK-NEXT:    %PackExtract{{[0-9]+}} = extractelement <3 x i16> %v, i32 2
; CHECK-NEXT:    %Pack{{[0-9]+}} = or i16 %PackExtract{{[0-9]+}}, 0
; CHECK-NEXT:    store i16 %Pack{{[0-9]+}}, i16 addrspace(1)* %Offset, align 2
; CHECK-NEXT:    ret void
define void @short3_store(<3 x i16> addrspace(1)* %p, <3 x i16> %v) {
  store <3 x i16> %v, <3 x i16> addrspace(1)* %p, align 8
  ret void
}

; Three bytes: three byte stores, no word store.
; CHECK-LABEL: define void @char3_store(
; CHECK-COUNT-3: store i8
; CHECK-NOT:     store i32
; CHECK:         ret void
define void @char3_store(<3 x i8> addrspace(1)* %p, <3 x i8> %v) {
  store <3 x i8> %v, <3 x i8> addrspace(1)* %p, align 4
  ret void
}

; A rounding conversion from floats packs in one call; without "_rte" the
; elements are put together by shifts.
; CHECK-LABEL: define void @converted_store(
; CHECK:         %VectorPck = call i32 @llvm.zyt.packu.i32.v4f32(<4 x float> %f, i32 8)
; CHECK-NEXT:    store i32 %VectorPck, i32 addrspace(1)* %UnPckPtr{{[0-9]*}}, align 16
; CHECK:         %c2 = call <4 x i8> @_Z14convert_uchar4Dv4_f(<4 x float> %f)
; CHECK:         %PackShr
; CHECK:         ret void
define void @converted_store(<4 x i8> addrspace(1)* %p, <4 x i8> addrspace(1)* %q, <4 x float> %f) {
  %c = call <4 x i8> @_Z18convert_uchar4_rteDv4_f(<4 x float> %f)
  store <4 x i8> %c, <4 x i8> addrspace(1)* %p, align 16
  %c2 = call <4 x i8> @_Z14convert_uchar4Dv4_f(<4 x float> %f)
  store <4 x i8> %c2, <4 x i8> addrspace(1)* %q, align 4
  ret void
}

; Words reinterpreted as shorts are stored as the words.
; CHECK-LABEL: define void @words_as_shorts(
; CHECK:         %PackExtract = extractelement <4 x i32> %w, i32 0
; CHECK-NEXT:    store i32 %PackExtract, i32 addrspace(1)* %UnPckPtr, align 4
; CHECK-COUNT-3: store i32 %PackExtract
; CHECK-NOT:     store
define void @words_as_shorts(<8 x i16> addrspace(1)* %p, <4 x i32> %w) {
  %s = bitcast <4 x i32> %w to <8 x i16>
  store <8 x i16> %s, <8 x i16> addrspace(1)* %p, align 16
  ret void
}

; Word arrays in global memory are stored word by word.
; CHECK-LABEL: define void @word_array_store(
; CHECK-COUNT-4: store i32
; CHECK-NOT:     store [4 x i32]
define void @word_array_store([4 x i32] addrspace(1)* %p, [4 x i32] %v) {
  store [4 x i32] %v, [4 x i32] addrspace(1)* %p, align 4
  ret void
}

; Left alone: 64-bit vectors, double and long elements, volatile, atomic
; or narrowly aligned accesses, private memory, and constant data read
; only by printf.
; CHECK-LABEL: define void @unchanged(
; CHECK-NOT:     RawLoad
; CHECK-NOT:     UnPckPtr
; CHECK:         ret void
define void @unchanged(<8 x i8> addrspace(1)* %a, <2 x double> addrspace(1)* %b,
                       <4 x i64> addrspace(1)* %c, <4 x i8> addrspace(1)* %d, <4 x i8>* %e) {
  %va = load <8 x i8>, <8 x i8> addrspace(1)* %a, align 8
  store <8 x i8> %va, <8 x i8> addrspace(1)* %a, align 8
  %vb = load <2 x double>, <2 x double> addrspace(1)* %b, align 16
  store <2 x double> %vb, <2 x double> addrspace(1)* %b, align 16
  %vc = load <4 x i64>, <4 x i64> addrspace(1)* %c, align 32
  store <4 x i64> %vc, <4 x i64> addrspace(1)* %c, align 32
  %vd = load volatile <4 x i8>, <4 x i8> addrspace(1)* %d, align 4
  store <4 x i8> %vd, <4 x i8> addrspace(1)* %d, align 2
  %ve = load <4 x i8>, <4 x i8>* %e, align 4
  store <4 x i8> %ve, <4 x i8>* %e, align 4
  %vp = load <4 x i8>, <4 x i8> addrspace(2)* @printed, align 4
  %fmt = getelementptr [3 x i8], [3 x i8] addrspace(2)* @fmt, i32 0, i32 0
  %pp = bitcast <4 x i8> addrspace(2)* @printed to i8 addrspace(2)*
  %r = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* %fmt, i8 addrspace(2)* %pp)
  ret void
}

declare <4 x float> @_Z14convert_float4Dv4_h(<4 x i8>)
declare <4 x float> @_Z14convert_float4Dv4_c(<4 x i8>)
declare <4 x i8> @_Z18convert_uchar4_rteDv4_f(<4 x float>)
declare <4 x i8> @_Z14convert_uchar4Dv4_f(<4 x float>)
declare i32 @printf(i8 addrspace(2)*, ...)

!opencl.ocl.version = !{!1}
!0 = !{!"t"}
!1 = !{i32 2, i32 0}
