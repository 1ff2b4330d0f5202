; Image reads, writes and queries. The image is component 0 of the image
; argument's operand (channel data type 1, order 2, array size 3, samples
; 4, the write formats 5-7); the sampler argument gets a sampler register,
; listed in the record's sampler table. The dimension operand (kind 24)
; is 0/4 for 1-D (array), 1/5 for 2-D (array), 2 for 3-D. Reads with
; gradients are op 99, others op 96 with the level (0 when none); a write
; formats its data (op 205, integer signed: component 6) and stores it
; (op 132).
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "images"
; CHECK: samplers 1
; CHECK: smp.l {{.*}}(t0), [[C:2:[0-9]+]].xyxy(t0 b18), [[S:2:[0-9]+]].xxxx(t0 b2), [[I:2:0]].xxxx(t4 b2), 15:0x0.xxxx(t4), 15:0x0.xxxx(t4), 24:1.xxxx(t5), 15:0xffffffff.xxxx(t5)
; CHECK: smp.l {{.*}}(t5), [[C]].xyxy(t0 b18), [[S]].xxxx(t0 b2), [[I]].xxxx(t4 b2), 15:0x40400000.xxxx(t0), 15:0x0.xxxx(t4), 24:1.xxxx(t5), 15:0xffffffff.xxxx(t5)
; CHECK: smp.g{{.*}}, 15:0x0.xxxx(t0), [[S]].xxxx(t0 b2), 2:4.xxxx(t4 b2), 15:0x0.xxxx(t0), 15:0x0.xxxx(t0), 15:0x0.xxxx(t4), 24:2.xxxx(t5), 15:0xffffffff.xxxx(t5)
; CHECK: pack.prog [[F:0:[0-9]+]].xyzw^0x6(t4), {{.*}}(t4 b18), 2:3.zzzz(t4 b2), 15:0x0.xxxx(t0), 15:0x1.xxxx(t0)
; CHECK-NEXT: img.st {{.*}}.xyxy(t4 b18), [[F]].xyzw(t4), 15:0x0.xxxx(t5), 2:2.xxxx(t4 b2), 15:0x0.xxxx(t0), 15:0x0.xxxx(t0), 15:0x0.xxxx(t0), 24:4.xxxx(t5)
;   get_image_width: x of the size; the channel data type: component 1.
; CHECK-NEXT: img.size [[Q:0:[0-9]+]].xyzw^0x6(t5), [[I]].xxxx(t4 b2), 15:0x0.xxxx(t5), 15:0x0.xxxx(t5), 24:1.xxxx(t5)
; CHECK-NEXT: mov{{.*}}, [[Q]].xxxx(t5)
; CHECK: mov{{.*}}, [[I]].yyyy(t4 b2)
;   get_image_dim: the size itself; a 64-bit array size clears its high
;   word, then component 3 of the array image.
; CHECK: img.size {{.*}}.xy^0x2(t4), [[I]].xxxx(t4 b2), 15:0x0.xxxx(t5), 15:0x0.xxxx(t5), 24:1.xxxx(t5)
; CHECK: mov [[AS:0:[0-9]+]].y^0x2(t4), 15:0x0.xxxx(t5)
; CHECK-NEXT: mov [[AS]].x(t4), 2:2.wwww(t4 b2)
%opencl.image2d_ro_t = type opaque
%opencl.image1d_array_wo_t = type opaque
%opencl.image3d_ro_t = type opaque
%opencl.sampler_t = type opaque
declare <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%opencl.image2d_ro_t addrspace(1)*, %opencl.sampler_t addrspace(2)*, <2 x float>)
declare <4 x i32> @_Z12read_imageui14ocl_image2d_ro11ocl_samplerDv2_ff(%opencl.image2d_ro_t addrspace(1)*, %opencl.sampler_t addrspace(2)*, <2 x float>, float)
declare <4 x float> @_Z11read_imagef14ocl_image3d_ro11ocl_samplerDv4_fS1_S1_(%opencl.image3d_ro_t addrspace(1)*, %opencl.sampler_t addrspace(2)*, <4 x float>, <4 x float>, <4 x float>)
declare void @_Z13write_imagei20ocl_image1d_array_woDv2_iDv4_i(%opencl.image1d_array_wo_t addrspace(1)*, <2 x i32>, <4 x i32>)
declare i32 @_Z15get_image_width14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)*)
declare i32 @_Z27get_image_channel_data_type14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)*)
declare <2 x i32> @_Z13get_image_dim14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)*)
declare i64 @_Z20get_image_array_size20ocl_image1d_array_wo(%opencl.image1d_array_wo_t addrspace(1)*)
define spir_kernel void @images(%opencl.image2d_ro_t addrspace(1)* %img, %opencl.image1d_array_wo_t addrspace(1)* %arr, %opencl.image3d_ro_t addrspace(1)* %vol, %opencl.sampler_t addrspace(2)* %s, <4 x float> addrspace(1)* %out, <2 x i32> addrspace(1)* %dims, i64 addrspace(1)* %w, i32 addrspace(1)* %q) {
  %a = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%opencl.image2d_ro_t addrspace(1)* %img, %opencl.sampler_t addrspace(2)* %s, <2 x float> <float 1.0, float 2.0>)
  store volatile <4 x float> %a, <4 x float> addrspace(1)* %out
  %b = call <4 x i32> @_Z12read_imageui14ocl_image2d_ro11ocl_samplerDv2_ff(%opencl.image2d_ro_t addrspace(1)* %img, %opencl.sampler_t addrspace(2)* %s, <2 x float> <float 1.0, float 2.0>, float 3.0)
  %bf = bitcast <4 x i32> %b to <4 x float>
  store volatile <4 x float> %bf, <4 x float> addrspace(1)* %out
  %c = call <4 x float> @_Z11read_imagef14ocl_image3d_ro11ocl_samplerDv4_fS1_S1_(%opencl.image3d_ro_t addrspace(1)* %vol, %opencl.sampler_t addrspace(2)* %s, <4 x float> zeroinitializer, <4 x float> zeroinitializer, <4 x float> zeroinitializer)
  store volatile <4 x float> %c, <4 x float> addrspace(1)* %out
  call void @_Z13write_imagei20ocl_image1d_array_woDv2_iDv4_i(%opencl.image1d_array_wo_t addrspace(1)* %arr, <2 x i32> <i32 1, i32 0>, <4 x i32> <i32 1, i32 2, i32 3, i32 4>)
  %wd = call i32 @_Z15get_image_width14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)* %img)
  store volatile i32 %wd, i32 addrspace(1)* %q
  %ct = call i32 @_Z27get_image_channel_data_type14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)* %img)
  store volatile i32 %ct, i32 addrspace(1)* %q
  %dm = call <2 x i32> @_Z13get_image_dim14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)* %img)
  store volatile <2 x i32> %dm, <2 x i32> addrspace(1)* %dims
  %as = call i64 @_Z20get_image_array_size20ocl_image1d_array_wo(%opencl.image1d_array_wo_t addrspace(1)* %arr)
  store volatile i64 %as, i64 addrspace(1)* %w
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
