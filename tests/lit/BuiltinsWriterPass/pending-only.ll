; A module whose called functions have no entry gets no bodies: the pass
; hands it back unchanged.
; RUN: %pxopt -S %s -o %t.before
; RUN: %pxopt -passes=builtins-writer -S %s -o %t.after
; RUN: diff %t.before %t.after
target triple = "zyt64"

define spir_kernel void @k(float addrspace(1)* %p) {
  %x = load float, float addrspace(1)* %p
  %u = call float @user_function(float %x)
  %o = call float @_Z99999999999999999999999sqrt_overlong(float %u)
  store float %o, float addrspace(1)* %p
  ret void
}

declare float @user_function(float)
declare float @_Z99999999999999999999999sqrt_overlong(float)
declare float @_Z4sqrtf(float)

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
