; Sampled image-array reads clamp their layer to [0, layers - 1] unless a
; constant sampler does not address or clamps to the edge; float layers are
; left to normalised samplers.
; RUN: %pxopt -passes=image-support -S %s | FileCheck %s
target triple = "zyt64"

%opencl.image2d_array_ro_t = type opaque
%opencl.image1d_array_ro_t = type opaque

declare <4 x float> @_Z11read_imagef20ocl_image2d_array_ro11ocl_samplerDv4_i(%opencl.image2d_array_ro_t addrspace(1)*, i32, <4 x i32>)
declare <4 x float> @_Z11read_imagef20ocl_image2d_array_ro11ocl_samplerDv4_f(%opencl.image2d_array_ro_t addrspace(1)*, i32, <4 x float>)
declare <4 x float> @_Z11read_imagef20ocl_image1d_array_ro11ocl_samplerDv2_i(%opencl.image1d_array_ro_t addrspace(1)*, i32, <2 x i32>)

; Clamp addressing (4), integer coordinates: layer 2 clamped in integers.
; CHECK-LABEL: define <4 x float> @int_clamp(
; CHECK-NEXT:    %arraySize = call i64 @[[SIZE2D:_Z20get_image_array_size[^(]*]](%opencl.image2d_array_ro_t addrspace(1)* %img)
; CHECK-NEXT:    [[N:%.*]] = trunc i64 %arraySize to i32
; CHECK-NEXT:    [[LAST:%.*]] = sub i32 [[N]], 1
; CHECK-NEXT:    [[LAYER:%.*]] = extractelement <4 x i32> %c, i64 2
; CHECK-NEXT:    %clampMin = call i32 @llvm.zyt.min.i32(i32 [[LAYER]], i32 [[LAST]])
; CHECK-NEXT:    %clampZero = call i32 @llvm.zyt.max.i32(i32 %clampMin, i32 0)
; CHECK-NEXT:    %clamped = insertelement <4 x i32> %c, i32 %clampZero, i64 2
; CHECK-NEXT:    %r = call <4 x float> @_Z11read_imagef20ocl_image2d_array_ro11ocl_samplerDv4_i(%opencl.image2d_array_ro_t addrspace(1)* %img, i32 4, <4 x i32> %clamped)
define <4 x float> @int_clamp(%opencl.image2d_array_ro_t addrspace(1)* %img, <4 x i32> %c) {
  %r = call <4 x float> @_Z11read_imagef20ocl_image2d_array_ro11ocl_samplerDv4_i(%opencl.image2d_array_ro_t addrspace(1)* %img, i32 4, <4 x i32> %c)
  ret <4 x float> %r
}

; No addressing (0) and clamp-to-edge (2) add nothing; a normalised float
; read (bit 0) neither.
; CHECK-LABEL: define void @no_clamp(
; CHECK-NEXT:    call <4 x float> @_Z11read_imagef20ocl_image2d_array_ro11ocl_samplerDv4_i(%opencl.image2d_array_ro_t addrspace(1)* %img, i32 0, <4 x i32> %c)
; CHECK-NEXT:    call <4 x float> @_Z11read_imagef20ocl_image2d_array_ro11ocl_samplerDv4_i(%opencl.image2d_array_ro_t addrspace(1)* %img, i32 2, <4 x i32> %c)
; CHECK-NEXT:    call <4 x float> @_Z11read_imagef20ocl_image2d_array_ro11ocl_samplerDv4_f(%opencl.image2d_array_ro_t addrspace(1)* %img, i32 5, <4 x float> %f)
; CHECK-NEXT:    ret void
define void @no_clamp(%opencl.image2d_array_ro_t addrspace(1)* %img, <4 x i32> %c, <4 x float> %f) {
  %a = call <4 x float> @_Z11read_imagef20ocl_image2d_array_ro11ocl_samplerDv4_i(%opencl.image2d_array_ro_t addrspace(1)* %img, i32 0, <4 x i32> %c)
  %b = call <4 x float> @_Z11read_imagef20ocl_image2d_array_ro11ocl_samplerDv4_i(%opencl.image2d_array_ro_t addrspace(1)* %img, i32 2, <4 x i32> %c)
  %d = call <4 x float> @_Z11read_imagef20ocl_image2d_array_ro11ocl_samplerDv4_f(%opencl.image2d_array_ro_t addrspace(1)* %img, i32 5, <4 x float> %f)
  ret void
}

; Unnormalised float coordinates with clamp addressing clamp in floating
; point; a sampler that is no constant always clamps.
; CHECK-LABEL: define void @float_clamp(
; CHECK:         [[LAYERF:%.*]] = extractelement <4 x float> %f, i64 2
; CHECK-NEXT:    [[LF:%.*]] = sitofp i32 {{%.*}} to float
; CHECK-NEXT:    [[MIN:%clampMin[0-9]*]] = call float @llvm.minnum.f32(float [[LAYERF]], float [[LF]])
; CHECK-NEXT:    [[MAX:%clampZero[0-9]*]] = call float @llvm.maxnum.f32(float [[MIN]], float 0.000000e+00)
; CHECK-NEXT:    [[CF:%clamped[0-9]*]] = insertelement <4 x float> %f, float [[MAX]], i64 2
; CHECK-NEXT:    call <4 x float> @_Z11read_imagef20ocl_image2d_array_ro11ocl_samplerDv4_f(%opencl.image2d_array_ro_t addrspace(1)* %img, i32 4, <4 x float> [[CF]])
; CHECK:         [[CI:%clamped[0-9]*]] = insertelement <4 x i32> %c
; CHECK-NEXT:    call <4 x float> @_Z11read_imagef20ocl_image2d_array_ro11ocl_samplerDv4_i(%opencl.image2d_array_ro_t addrspace(1)* %img, i32 %s, <4 x i32> [[CI]])
define void @float_clamp(%opencl.image2d_array_ro_t addrspace(1)* %img, <4 x float> %f, <4 x i32> %c, i32 %s) {
  %a = call <4 x float> @_Z11read_imagef20ocl_image2d_array_ro11ocl_samplerDv4_f(%opencl.image2d_array_ro_t addrspace(1)* %img, i32 4, <4 x float> %f)
  %b = call <4 x float> @_Z11read_imagef20ocl_image2d_array_ro11ocl_samplerDv4_i(%opencl.image2d_array_ro_t addrspace(1)* %img, i32 %s, <4 x i32> %c)
  ret void
}

; A 1D array clamps component 1.
; CHECK-LABEL: define void @one_d(
; CHECK:         extractelement <2 x i32> %c, i64 1
; CHECK:         %clamped{{[0-9]*}} = insertelement <2 x i32> %c, i32 %clampZero{{[0-9]*}}, i64 1
define void @one_d(%opencl.image1d_array_ro_t addrspace(1)* %img, <2 x i32> %c) {
  %a = call <4 x float> @_Z11read_imagef20ocl_image1d_array_ro11ocl_samplerDv2_i(%opencl.image1d_array_ro_t addrspace(1)* %img, i32 6, <2 x i32> %c)
  ret void
}
