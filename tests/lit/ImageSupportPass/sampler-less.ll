; A read without a sampler becomes a read with the constant sampler 16 in
; second place; the old call goes.
; RUN: %pxopt -passes=image-support -S %s | FileCheck %s
target triple = "zyt64"

%opencl.image2d_ro_t = type opaque

declare <4 x float> @_Z11read_imagef14ocl_image2d_roDv2_i(%opencl.image2d_ro_t addrspace(1)*, <2 x i32>)

; CHECK-LABEL: define <4 x float> @plain(
; CHECK-NEXT:    %r = call <4 x float> @[[NEW:_Z11read_imagef[^(]*]](%opencl.image2d_ro_t addrspace(1)* %img, i32 16, <2 x i32> %c)
; CHECK-NEXT:    ret <4 x float> %r
; CHECK-NOT: declare <4 x float> @_Z11read_imagef14ocl_image2d_roDv2_i(
; CHECK: declare <4 x float> @[[NEW]](%opencl.image2d_ro_t addrspace(1)*, i32, <2 x i32>)
define <4 x float> @plain(%opencl.image2d_ro_t addrspace(1)* %img, <2 x i32> %c) {
  %r = call <4 x float> @_Z11read_imagef14ocl_image2d_roDv2_i(%opencl.image2d_ro_t addrspace(1)* %img, <2 x i32> %c)
  ret <4 x float> %r
}
