; Conversions of vectors to and from double are emulated lane by lane: the
; vector declaration calls the scalar one on each element, and that one gets
; the emulated body.
; RUN: %pxopt -passes=double-support -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-LABEL: define <2 x double> @widen(
; CHECK: call <2 x double> @_Z11expandFPExtDv2_f(<2 x float> %a)
define <2 x double> @widen(<2 x float> %a) {
  %r = fpext <2 x float> %a to <2 x double>
  ret <2 x double> %r
}

; CHECK-LABEL: define <3 x float> @narrow(
; CHECK: call <3 x float> @_Z13expandFPTruncDv3_d(<3 x double> %a)
define <3 x float> @narrow(<3 x double> %a) {
  %r = fptrunc <3 x double> %a to <3 x float>
  ret <3 x float> %r
}

; CHECK-LABEL: define <2 x double> @from_int(
; CHECK: call <2 x double> @_Z12expandSIToFPDv2_j(<2 x i32> %a)
define <2 x double> @from_int(<2 x i32> %a) {
  %r = sitofp <2 x i32> %a to <2 x double>
  ret <2 x double> %r
}

; CHECK-LABEL: define <2 x i32> @to_int(
; CHECK: call <2 x i32> @_Z12expandFPToSIDv2_d(<2 x double> %a)
define <2 x i32> @to_int(<2 x double> %a) {
  %r = fptosi <2 x double> %a to <2 x i32>
  ret <2 x i32> %r
}

; CHECK-LABEL: define private <2 x double> @_Z11expandFPExtDv2_f(
; CHECK: %[[X:[0-9]+]] = extractelement <2 x float> %0, i32 0
; CHECK: %[[WX:[0-9]+]] = call {{.*}}double @_Z11expandFPExtf(float %[[X]])
; CHECK: %[[V:[0-9]+]] = insertelement <2 x double> zeroinitializer, double %[[WX]], i32 0
; CHECK: %[[Y:[0-9]+]] = extractelement <2 x float> %0, i32 1
; CHECK: %[[WY:[0-9]+]] = call {{.*}}double @_Z11expandFPExtf(float %[[Y]])
; CHECK: insertelement <2 x double> %[[V]], double %[[WY]], i32 1
; CHECK-LABEL: define private <3 x float> @_Z13expandFPTruncDv3_d(
; CHECK-COUNT-3: call {{.*}}float @_Z13expandFPTruncd(double
; CHECK-LABEL: define private <2 x double> @_Z12expandSIToFPDv2_j(
; CHECK-COUNT-2: call {{.*}}double @_Z12expandSIToFPj(i32
; CHECK-LABEL: define private <2 x i32> @_Z12expandFPToSIDv2_d(
; CHECK-COUNT-2: call {{.*}}i32 @_Z12expandFPToSId(double
; CHECK: define private double @_Z11expandFPExtf(float %src)
; CHECK: define private float @_Z13expandFPTruncd(double %src)
; CHECK: define private double @_Z12expandSIToFPj(i32 %src)
; CHECK: define private i32 @_Z12expandFPToSId(double %src)

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
