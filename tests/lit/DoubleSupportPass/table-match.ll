; A declaration matches the first row whose name begins its plain name: the
; vector llvm.fabs, and a mangled name whose plain name begins "llvm.fabs".
; A plain name beginning with no row's name and a "_Z" without digits stay
; declared; frem is emulated through the exact fmod.
; RUN: %pxopt -passes=double-support -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-LABEL: define double @calls(
; CHECK: call <2 x double> @llvm_fabs_v2f64(
; CHECK: call double @_Z13llvm.fabs.anyd(
; CHECK: call double @_Z6notrowd(
; CHECK: call double @_Zfoo(
; CHECK: call double @_Z10expandDRemdd(
define double @calls(<2 x double> %v, double %x) {
  %a = call <2 x double> @llvm.fabs.v2f64(<2 x double> %v)
  %b = call double @_Z13llvm.fabs.anyd(double %x)
  %c = call double @_Z6notrowd(double %x)
  %d = call double @_Zfoo(double %x)
  %f = frem double %d, %x
  ret double %f
}

; CHECK-DAG: define private <2 x double> @llvm_fabs_v2f64(<2 x double> %0)
; CHECK-DAG: define private double @_Z13llvm.fabs.anyd(double %src)
; CHECK-DAG: declare double @_Z6notrowd(double)
; CHECK-DAG: declare double @_Zfoo(double)

declare <2 x double> @llvm.fabs.v2f64(<2 x double>)
declare double @_Z13llvm.fabs.anyd(double)
declare double @_Z6notrowd(double)
declare double @_Zfoo(double)

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
