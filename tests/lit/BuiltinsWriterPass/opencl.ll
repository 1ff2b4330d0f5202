; The built-in lowering with the program's registry on an OpenCL module: the
; called built-ins get private bodies in place of their declarations
; (under the pass's fast-math word), "l:asin" by the plain entry; the
; unused one, the user function, the intrinsic and a name whose length runs
; past its end are neither listed nor given a body.
; RUN: %pxopt -passes='builtins-writer<fast-math=4294967295;non-uniform-work-groups;generator-option>' -print-pending-builtins -S %s | FileCheck %s --implicit-check-not=pending
; RUN: %pxopt -passes=builtins-writer -print-pending-builtins %s 2>&1 | FileCheck %s --check-prefix=NOTE
; RUN: not %pxopt -passes='builtins-writer<coefficient-update>' %s 2>&1 | FileCheck %s --check-prefix=BAD
; RUN: not %pxopt -passes='builtins-writer<fast-math=x>' %s 2>&1 | FileCheck %s --check-prefix=BADWORD
target triple = "zyt64"

; CHECK: define spir_kernel void @k(
; CHECK: define private i64 @_Z13get_global_idj(i32 %dimension)
; CHECK: define private float @_ZL5clampfff(
; CHECK-NEXT: entry:
; CHECK-NEXT: call fast float @llvm.maxnum.f32(
; CHECK-DAG: define private float @"_Z6l:asinf"(
; CHECK-DAG: declare float @user_function(float)
; CHECK-DAG: declare float @_Z99999999999999999999999sqrt_overlong(float)
; CHECK-DAG: declare float @_Z4sqrtf(float)
; NOTE: pxopt: -print-pending-builtins lists what builtins-writer<...> meets, and the pass list has none
; BAD: pxopt: builtins-writer: unknown parameter 'coefficient-update'
; BADWORD: pxopt: builtins-writer: fast-math needs a 32-bit value, not 'x'

define spir_kernel void @k(float addrspace(1)* %p) {
  %id = call i64 @_Z13get_global_idj(i32 0)
  %x = load float, float addrspace(1)* %p
  %c = call float @_ZL5clampfff(float %x, float 0.0, float 1.0)
  %t = call float @"_Z6l:asinf"(float %c)
  %u = call float @user_function(float %t)
  %s = call float @llvm.sqrt.f32(float %u)
  %o = call float @_Z99999999999999999999999sqrt_overlong(float %s)
  store float %o, float addrspace(1)* %p
  ret void
}

declare i64 @_Z13get_global_idj(i32)
declare float @_ZL5clampfff(float, float, float)
declare float @"_Z6l:asinf"(float)
declare float @user_function(float)
declare float @llvm.sqrt.f32(float)
declare float @_Z99999999999999999999999sqrt_overlong(float)
declare float @_Z4sqrtf(float)

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
