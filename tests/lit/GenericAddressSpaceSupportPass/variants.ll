; Helpers called with generic pointers of known spaces get one variant per
; space signature; unresolvable calls keep the generic helper.
; RUN: %pxopt -passes=generic-address-space-support -S %s | FileCheck %s
target triple = "zyt64"

@gbuf = addrspace(1) global [4 x i32] zeroinitializer
@lbuf = internal addrspace(3) global [4 x i32] undef

; CHECK-LABEL: define spir_kernel void @k(
; CHECK:         %a = call spir_func i32 @read_variant(i32 addrspace(1)* %in, i32 addrspace(4)* null)
; CHECK:         %b = call spir_func i32 @read_variant(i32 addrspace(1)* %in2, i32 addrspace(4)* undef)
; CHECK:         %c = call spir_func i32 [[LOCAL:@read_variant[.0-9]+]](i32 addrspace(3)* getelementptr inbounds ([4 x i32], [4 x i32] addrspace(3)* @lbuf, i32 0, i32 0), i32 addrspace(4)* null)
; CHECK:         %d = call spir_func i32 @outer(i32 addrspace(4)* %mixed)
; CHECK:         call spir_func void @kernel_helper(i32 addrspace(4)* %g)
define spir_kernel void @k(i32 addrspace(1)* %out, i32 addrspace(1)* %in, i1 %which) {
  %g = addrspacecast i32 addrspace(1)* %in to i32 addrspace(4)*
  %a = call spir_func i32 @read(i32 addrspace(4)* %g, i32 addrspace(4)* %g)
  %in2 = getelementptr i32, i32 addrspace(1)* %in, i64 2
  %g2 = addrspacecast i32 addrspace(1)* %in2 to i32 addrspace(4)*
  %b = call spir_func i32 @read(i32 addrspace(4)* %g2, i32 addrspace(4)* undef)
  %l = addrspacecast i32 addrspace(3)* getelementptr inbounds ([4 x i32], [4 x i32] addrspace(3)* @lbuf, i32 0, i32 0) to i32 addrspace(4)*
  %c = call spir_func i32 @read(i32 addrspace(4)* %l, i32 addrspace(4)* %g)
  %mixed = select i1 %which, i32 addrspace(4)* %g, i32 addrspace(4)* %l
  %d = call spir_func i32 @outer(i32 addrspace(4)* %mixed)
  call spir_func void @kernel_helper(i32 addrspace(4)* %g)
  %s1 = add i32 %a, %b
  %s2 = add i32 %s1, %c
  %s3 = add i32 %s2, %d
  store i32 %s3, i32 addrspace(1)* %out
  ret void
}

; The second parameter is never read: it gets null, not undef (clang marks
; parameters noundef), and counts in no signature.
define internal spir_func i32 @read(i32 addrspace(4)* noundef %p, i32 addrspace(4)* noundef %unused) {
  %v = load volatile i32, i32 addrspace(4)* %p
  ret i32 %v
}

; A generic argument derived from a generic parameter has a generic base:
; inside @outer the call stays generic.
; CHECK-LABEL: define internal spir_func i32 @outer(
; CHECK:         %r = call spir_func i32 @read(i32 addrspace(4)* %q, i32 addrspace(4)* null)
define internal spir_func i32 @outer(i32 addrspace(4)* %p) {
  %q = getelementptr i32, i32 addrspace(4)* %p, i64 1
  %r = call spir_func i32 @read(i32 addrspace(4)* %q, i32 addrspace(4)* %p)
  ret i32 %r
}

; A kernel never gets variants, even when it is called.
; CHECK-LABEL: define spir_kernel void @kernel_helper(
define spir_kernel void @kernel_helper(i32 addrspace(4)* %p) {
  store i32 1, i32 addrspace(4)* %p
  ret void
}

; A volatile load of a generic pointer becomes plain.
; CHECK-LABEL: define spir_func void @volatile_pointers(
; CHECK:         %p = load i32 addrspace(4)*, i32 addrspace(4)* addrspace(1)* %slot
; CHECK:         store i32 addrspace(4)* %p, i32 addrspace(4)* addrspace(1)* %slot
; CHECK:         %i = load volatile i32, i32 addrspace(4)* %p
define spir_func void @volatile_pointers(i32 addrspace(4)* addrspace(1)* %slot) {
  %p = load volatile i32 addrspace(4)*, i32 addrspace(4)* addrspace(1)* %slot
  store volatile i32 addrspace(4)* %p, i32 addrspace(4)* addrspace(1)* %slot
  %i = load volatile i32, i32 addrspace(4)* %p
  ret void
}

; Each variant holds the helper's body on the concrete pointer.
; CHECK-LABEL: define internal spir_func i32 @read_variant(i32 addrspace(1)* noundef %p, i32 addrspace(4)* noundef %unused)
; CHECK-NEXT:  entry:
; CHECK-NEXT:    [[V:%.*]] = load volatile i32, i32 addrspace(1)* %p
; CHECK-NEXT:    ret i32 [[V]]
; CHECK:       define internal spir_func i32 [[LOCAL]](i32 addrspace(3)* noundef %p, i32 addrspace(4)* noundef %unused)
; CHECK:         load volatile i32, i32 addrspace(3)* %p

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
