; Double instructions become calls of "expand..." declarations, declared
; readonly nounwind alwaysinline and defined in the same run; each fcmp
; predicate has its own declaration carrying "FP64.Predicate". The emulated
; llvm.fma.f64 is defined once, renamed llvm_fma_f64 and kept out of line.
; RUN: %pxopt -passes=double-support -S %s | FileCheck %s
; RUN: %pxopt -passes=double-support -S %s | FileCheck %s --check-prefix=NONE
target triple = "zyt64"

; CHECK-LABEL: define double @arith(double %a, double %b)
; CHECK: %1 = call double @_Z10expandDAdddd(double %a, double %b)
; CHECK: call i1 @_Z12expandDCmp_1dd(double %1, double %b)
; CHECK: call i1 @_Z12expandDCmp_4dd(double %a, double %b)
; CHECK: call double @llvm_fma_f64(double %a, double %b, double %1)
define double @arith(double %a, double %b) {
  %s = fadd double %a, %b
  %e = fcmp oeq double %s, %b
  %l = fcmp olt double %a, %b
  %f = call double @llvm.fma.f64(double %a, double %b, double %s)
  %c = and i1 %e, %l
  %r = select i1 %c, double %f, double %s
  ret double %r
}

; CHECK-LABEL: define <2 x double> @vector(<2 x double> %a, <2 x double> %b)
; CHECK: call <2 x double> @_Z10expandDAddDv2_dDv2_d(<2 x double> %a, <2 x double> %b)
define <2 x double> @vector(<2 x double> %a, <2 x double> %b) {
  %s = fadd <2 x double> %a, %b
  ret <2 x double> %s
}

; CHECK: define private double @llvm_fma_f64(double %src0, double %src1, double %src2) #[[OUTOFLINE:[0-9]+]] {
; CHECK: define private double @_Z10expandDAdddd(double %lhs, double %rhs) #[[INLINE:[0-9]+]] {
; CHECK-NEXT: entry:
; CHECK-NEXT: call {{.*}}double @llvm_fma_f64(double %lhs, double 1.000000e+00, double %rhs)
; CHECK: define private i1 @_Z12expandDCmp_1dd(double %lhs, double %rhs) #[[INLINE]] !FP64.Predicate ![[P1:[0-9]+]] {
; CHECK: define private i1 @_Z12expandDCmp_4dd(double %lhs, double %rhs) #[[INLINE]] !FP64.Predicate ![[P4:[0-9]+]] {
; CHECK: call {{.*}}double @llvm_minnum_f64(
; CHECK: define private <2 x double> @_Z10expandDAddDv2_dDv2_d(<2 x double> %lhs, <2 x double> %rhs) #[[INLINE]] {
; CHECK: call {{.*}}<2 x double> @llvm_fma_v2f64(<2 x double> %lhs, <2 x double> <double 1.000000e+00, double 1.000000e+00>, <2 x double> %rhs)
; The vector fma calls the one scalar body per element.
; CHECK: define private <2 x double> @llvm_fma_v2f64(
; CHECK-COUNT-2: call {{.*}}double @_Z14llvm.fma.v2f64ddd(
; CHECK: define private double @_Z14llvm.fma.v2f64ddd(
; CHECK-NEXT: entry:
; CHECK-NEXT: call {{.*}}double @llvm_fma_f64(
; CHECK-DAG: attributes #[[INLINE]] = { alwaysinline nounwind readonly }
; CHECK-DAG: attributes #[[OUTOFLINE]] = { {{.*}}noinline{{.*}} }
; CHECK-DAG: ![[P1]] = !{!"1"}
; CHECK-DAG: ![[P4]] = !{!"4"}

; No double arithmetic is left, and no second body of the fma.
; NONE-NOT: {{fadd|fsub|fmul|fdiv|fcmp|fneg}} {{.*}}double
; NONE-NOT: define {{.*}} @llvm_fma_f641(

declare double @llvm.fma.f64(double, double, double)

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
