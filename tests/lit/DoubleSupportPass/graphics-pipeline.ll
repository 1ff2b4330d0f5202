; A shader with double arithmetic through the graphics pipeline with
; feature bit 0x80, which runs the emulation right after the built-in
; writer: verifier-clean after every pass and without a double instruction
; or double intrinsic left. Without the bit the doubles stay.
; RUN: %pxopt -features=VK -passes=graphics-pipeline -graphics-features=0x80 -S %s | FileCheck %s
; RUN: %pxopt -features=VK -passes=graphics-pipeline -graphics-features=0x80 -pipeline-debug-logging -S %s 2>&1 | FileCheck %s --check-prefix=LOG
; RUN: %pxopt -features=VK -passes=graphics-pipeline -S %s | FileCheck %s --check-prefix=OFF
target triple = "zyt64"
@in = global <2 x double> zeroinitializer
@scale = global double 0.0
@out = global float 0.0
@flag = global i32 0

; CHECK-LABEL: define void @glsl_main()
; CHECK-NOT: {{(fadd|fsub|fmul|fdiv|fneg|fcmp|fptrunc|fpext|sitofp|fptosi) .*double}}
; CHECK-NOT: {{declare .*double.* @llvm[.]}}
; LOG: Running pass: BuiltinsWriterPass
; LOG-NOT: Running pass:
; LOG: Running pass: DoubleSupportPass
; OFF: fmul <2 x double>
define void @glsl_main() {
  %v = load volatile <2 x double>, <2 x double>* @in
  %s = load volatile double, double* @scale
  %e0 = extractelement <2 x double> %v, i32 0
  %e1 = extractelement <2 x double> %v, i32 1
  %p = fmul <2 x double> %v, %v
  %p0 = extractelement <2 x double> %p, i32 0
  %q = fdiv double %p0, %s
  %r = call double @llvm.sqrt.f64(double %q)
  %f = call double @llvm.floor.f64(double %r)
  %c = fcmp olt double %f, %e1
  %m = select i1 %c, double %f, double %e0
  %t = fptrunc double %m to float
  %i = fptosi double %m to i32
  store volatile float %t, float* @out
  store volatile i32 %i, i32* @flag
  ret void
}
declare double @llvm.sqrt.f64(double)
declare double @llvm.floor.f64(double)
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
