; An image's pack format is the sixth word of the image argument, after the
; image, data type, order, array size and sample count: register 1's y
; where the data type is register 0's y.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s
; CHECK-LABEL: record 0 kernel "pack"
; CHECK: mov 0:0.x(t4), 2:0.yyyy(t4 b2)
; CHECK: mov 0:1.x(t4), 2:1.yyyy(t4 b2)
; CHECK-NEXT: mad.p
target triple = "zyt64"

%opencl.image2d_ro_t = type opaque

declare i32 @"::VEM:GetImagePackFormat"(%opencl.image2d_ro_t addrspace(1)*)
declare i32 @_Z27get_image_channel_data_type14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)*)

define spir_kernel void @pack(%opencl.image2d_ro_t addrspace(1)* %img, i32 addrspace(1)* %out) !kernel_arg_addr_space !1 !kernel_arg_access_qual !2 !kernel_arg_type !3 !kernel_arg_base_type !3 !kernel_arg_type_qual !4 !kernel_arg_name !5 {
  %t = call i32 @_Z27get_image_channel_data_type14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)* %img)
  store i32 %t, i32 addrspace(1)* %out
  %f = call i32 @"::VEM:GetImagePackFormat"(%opencl.image2d_ro_t addrspace(1)* %img)
  %p = getelementptr i32, i32 addrspace(1)* %out, i64 1
  store i32 %f, i32 addrspace(1)* %p
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
!1 = !{i32 1, i32 1}
!2 = !{!"read_only", !"none"}
!3 = !{!"image2d_t", !"int*"}
!4 = !{!"", !""}
!5 = !{!"img", !"out"}
