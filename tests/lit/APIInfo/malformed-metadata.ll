; Metadata of odd shapes (as a damaged cached intermediate could carry) is
; treated as absent; a work-group size whose product leaves 32 bits fails
; the compile instead of wrapping.
; RUN: not %pxopt -passes=print-api-info %s 2>/dev/null | FileCheck %s
; RUN: not %pxopt -passes=print-api-info %s 2>&1 >/dev/null | FileCheck --check-prefix=ERR %s

; CHECK: entry points: @huge @short @strings{{$}}
; CHECK-NEXT: enqueued kernels:{{$}}
; CHECK-NOT: work-group size of @short
; CHECK-NOT: work-group size of @strings
; CHECK: work-group size of @huge: 65536 65536 2 (0 invocations)
; ERR: Work-group size too large: huge asks for 65536x65536x2 work-items.

target triple = "zyt64"

define spir_kernel void @short() !reqd_work_group_size !1 {
  ret void
}

define spir_kernel void @strings() !reqd_work_group_size !2 {
  ret void
}

define spir_kernel void @huge() !reqd_work_group_size !3 {
  ret void
}

!opencl.ocl.version = !{!0}
!opencl.enqueued_kernels = !{!4, !5}
!0 = !{i32 2, i32 0}
!1 = !{i32 8, i32 4}
!2 = !{!"8", !"4", !"2"}
!3 = !{i32 65536, i32 65536, i32 2}
!4 = !{}
!5 = !{!"not a function"}
