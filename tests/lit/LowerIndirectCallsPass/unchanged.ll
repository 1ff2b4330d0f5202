; Without a function address taken through a cast nothing changes, not even
; the ndrange built-ins.
; RUN: %pxopt -passes=lower-indirect-calls -S %s > %t.ll
; RUN: %pxopt -S %s | diff - %t.ll

target triple = "zyt64"

%struct.ndrange_t = type { [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], i32, i32 }

declare void @_Z10ndrange_1Dm(%struct.ndrange_t* sret(%struct.ndrange_t), i64)

define internal spir_kernel void @k(i64 %n) {
  %r = alloca %struct.ndrange_t
  call void @_Z10ndrange_1Dm(%struct.ndrange_t* sret(%struct.ndrange_t) %r, i64 %n)
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
