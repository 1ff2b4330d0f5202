; Constructs the writer cannot take fail the compile with an internal error
; naming the construct and the function; pxopt prints it and exits
; non-zero (limitations such as double arithmetic are limitations.ll's).
; Intrinsics are refused until their translations exist. An
; OpenCL kernel calling a declared function no call translator knows is
; left without a record (its reason goes to the build log).
; RUN: rm -rf %t && split-file %s %t
; RUN: not %pxopt -passes=px-writer -polyvex-listing %t/frem.ll 2>&1 | FileCheck %s --check-prefix=FREM --implicit-check-not=error:
; RUN: not %pxopt -passes=px-writer -polyvex-listing %t/index.ll 2>&1 | FileCheck %s --check-prefix=INDEX --implicit-check-not=error:
; RUN: not %pxopt -passes=px-writer -polyvex-listing %t/indirect.ll 2>&1 | FileCheck %s --check-prefix=INDIRECT --implicit-check-not=error:
; RUN: not %pxopt -passes=px-writer -polyvex-listing %t/declared.ll 2>&1 | FileCheck %s --check-prefix=DECLARED --implicit-check-not=error:
; RUN: not %pxopt -passes=px-writer -polyvex-listing %t/intrinsic.ll 2>&1 | FileCheck %s --check-prefix=INTRINSIC --implicit-check-not=error:
; RUN: not %pxopt -passes=px-writer -polyvex-listing %t/fence.ll 2>&1 | FileCheck %s --check-prefix=FENCE --implicit-check-not=error:

; FREM: error: Internal error: the floating-point remainder frem is not supported (in rem).
; INDEX: error: Internal error: an extractelement with a variable index is not supported (in helper of kernel idx).
; INDIRECT: error: Internal error: an indirect call is not supported (in ind).
; DECLARED: error: Kernel decl was not written: the call of external_helper has no translation
; DECLARED: record 0 empty
; INTRINSIC: error: Internal error: the intrinsic llvm.exp.f32 is not supported (in intr).
; FENCE: error: Internal error: the instruction fence is not supported (in fenced).

;--- frem.ll
target triple = "zyt64"
define spir_kernel void @rem(float %a, float %b) {
  %r = frem float %a, %b
  %s = fadd float %r, %a
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}

;--- index.ll
; The error names the called function it is in.
target triple = "zyt64"
define internal i32 @helper(<4 x i32> %v, i32 %i) {
  %e = extractelement <4 x i32> %v, i32 %i
  ret i32 %e
}
define spir_kernel void @idx(<4 x i32> %v, i32 %i) {
  %e = call i32 @helper(<4 x i32> %v, i32 %i)
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}

;--- indirect.ll
target triple = "zyt64"
define spir_kernel void @ind(void ()* %f) {
  call void %f()
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}

;--- declared.ll
target triple = "zyt64"
declare i32 @external_helper(i32)
define spir_kernel void @decl(i32 %x) {
  %y = call i32 @external_helper(i32 %x)
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}

;--- intrinsic.ll
target triple = "zyt64"
declare float @llvm.exp.f32(float)
define spir_kernel void @intr(float %x) {
  %y = call float @llvm.exp.f32(float %x)
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}

;--- fence.ll
target triple = "zyt64"
define spir_kernel void @fenced() {
  fence syncscope("workgroup") acq_rel
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
