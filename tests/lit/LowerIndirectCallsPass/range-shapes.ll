; A range function of a shape the OpenCL declarations never give fails the
; compile instead of leaving its record unfilled: a dimension digit other
; than 1 to 3, and a call with more sizes than three.
; RUN: split-file %s %t
; RUN: not %pxopt -passes=lower-indirect-calls -S %t/digit.ll 2>&1 | FileCheck %s --check-prefix=DIGIT
; RUN: not %pxopt -passes=lower-indirect-calls -S %t/count.ll 2>&1 | FileCheck %s --check-prefix=COUNT
; DIGIT: the range function _Z10ndrange_4DPKm has a shape the OpenCL declarations never give
; COUNT: the range function _Z10ndrange_2DPKmS0_ has a shape the OpenCL declarations never give

;--- digit.ll
target triple = "zyt64"
%struct.ndrange_t = type { [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], i32, i32 }
@taken = global i8* bitcast (void (i64*)* @ranges to i8*)
declare void @_Z10ndrange_4DPKm(%struct.ndrange_t* sret(%struct.ndrange_t), i64*)
define void @ranges(i64* %gws) {
  %r = alloca %struct.ndrange_t
  call void @_Z10ndrange_4DPKm(%struct.ndrange_t* sret(%struct.ndrange_t) %r, i64* %gws)
  ret void
}

;--- count.ll
target triple = "zyt64"
%struct.ndrange_t = type { [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], i32, i32 }
@taken = global i8* bitcast (void (i64*)* @ranges to i8*)
declare void @_Z10ndrange_2DPKmS0_(%struct.ndrange_t* sret(%struct.ndrange_t), ...)
define void @ranges(i64* %gws) {
  %r = alloca %struct.ndrange_t
  call void (%struct.ndrange_t*, ...) @_Z10ndrange_2DPKmS0_(%struct.ndrange_t* sret(%struct.ndrange_t) %r, i64* %gws, i64* %gws, i64* %gws, i64* %gws)
  ret void
}
