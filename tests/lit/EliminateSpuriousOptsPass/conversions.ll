; Conversion round trips are dropped only when the middle type holds every
; value of the source exactly; a conversion to the type the value already
; has goes unless it changes signedness; a pack to half of a value just
; extended from half is that value; fptosi/sitofp alternations repeat
; their first pair only when the integer converts exactly. The inner calls
; of dropped round trips are left to later clean-up.
; RUN: %pxopt -passes=eliminate-spurious-opts -S %s | FileCheck %s
target triple = "zyt64"

declare float @_Z13convert_floatd(double)
declare double @_Z14convert_doublef(float)
declare float @_Z13convert_floatDh(half)
declare half @_Z12convert_halff(float)
declare float @_Z13convert_floats(i16)
declare i16 @_Z14convert_shortf(float)
declare i32 @_Z11convert_ints(i16)
declare i16 @_Z13convert_shorti(i32)
declare i32 @_Z11convert_intl(i64)
declare i64 @_Z12convert_longi(i32)
declare i16 @_Z14convert_shortDh(half)
declare half @_Z12convert_halfs(i16)
declare i32 @_Z12convert_uintj(i32)
declare i32 @_Z12convert_uinti(i32)
declare half @"_Z16::VEM:packToHalffjbj"(float, i32, i1, i32)

; CHECK-LABEL: define void @round_trips(
; CHECK-NEXT: %fd = call double @_Z14convert_doublef(float %f)
; CHECK-NEXT: store volatile float %f, float* %fo
; CHECK-NEXT: %fh = call half @_Z12convert_halff(float %f)
; CHECK-NEXT: %fhf = call float @_Z13convert_floatDh(half %fh)
; CHECK-NEXT: store volatile float %fhf, float* %fo
; CHECK-NEXT: %fs = call i16 @_Z14convert_shortf(float %f)
; CHECK-NEXT: %fsf = call float @_Z13convert_floats(i16 %fs)
; CHECK-NEXT: store volatile float %fsf, float* %fo
; CHECK-NEXT: %is = call i16 @_Z13convert_shorti(i32 %i)
; CHECK-NEXT: %isi = call i32 @_Z11convert_ints(i16 %is)
; CHECK-NEXT: store volatile i32 %isi, i32* %io
; CHECK-NEXT: %il = call i64 @_Z12convert_longi(i32 %i)
; CHECK-NEXT: store volatile i32 %i, i32* %io
; CHECK-NEXT: %hs = call i16 @_Z14convert_shortDh(half %h)
; CHECK-NEXT: %hsh = call half @_Z12convert_halfs(i16 %hs)
; CHECK-NEXT: store volatile half %hsh, half* %ho
; CHECK-NEXT: store volatile i32 %i, i32* %io
; CHECK-NEXT: %si = call i32 @_Z12convert_uinti(i32 %i)
; CHECK-NEXT: store volatile i32 %si, i32* %io
; CHECK-NEXT: %ext = fpext half %h to float
; CHECK-NEXT: %packed = call half @"_Z16::VEM:packToHalffjbj"
; CHECK-NEXT: store volatile half %h, half* %ho
define void @round_trips(float %f, i32 %i, half %h, float* %fo, i32* %io, half* %ho) {
  %fd = call double @_Z14convert_doublef(float %f)
  %fdf = call float @_Z13convert_floatd(double %fd)
  store volatile float %fdf, float* %fo
  %fh = call half @_Z12convert_halff(float %f)
  %fhf = call float @_Z13convert_floatDh(half %fh)
  store volatile float %fhf, float* %fo
  %fs = call i16 @_Z14convert_shortf(float %f)
  %fsf = call float @_Z13convert_floats(i16 %fs)
  store volatile float %fsf, float* %fo
  %is = call i16 @_Z13convert_shorti(i32 %i)
  %isi = call i32 @_Z11convert_ints(i16 %is)
  store volatile i32 %isi, i32* %io
  %il = call i64 @_Z12convert_longi(i32 %i)
  %ili = call i32 @_Z11convert_intl(i64 %il)
  store volatile i32 %ili, i32* %io
  %hs = call i16 @_Z14convert_shortDh(half %h)
  %hsh = call half @_Z12convert_halfs(i16 %hs)
  store volatile half %hsh, half* %ho
  %ui = call i32 @_Z12convert_uintj(i32 %i)
  store volatile i32 %ui, i32* %io
  %si = call i32 @_Z12convert_uinti(i32 %i)
  store volatile i32 %si, i32* %io
  %ext = fpext half %h to float
  %packed = call half @"_Z16::VEM:packToHalffjbj"(float %ext, i32 9, i1 false, i32 0)
  store volatile half %packed, half* %ho
  ret void
}

; CHECK-LABEL: define void @alternations(
; CHECK-NEXT: %a = fptosi float %f to i16
; CHECK-NEXT: %b = sitofp i16 %a to float
; CHECK-NEXT: store volatile i16 %a, i16* %so
; CHECK-NEXT: store volatile float %b, float* %fo
; CHECK-NEXT: %p = fptosi float %f to i32
; CHECK-NEXT: %q = sitofp i32 %p to float
; CHECK-NEXT: %r = fptosi float %q to i32
; CHECK-NEXT: store volatile i32 %r, i32* %io
define void @alternations(float %f, i16* %so, float* %fo, i32* %io) {
  %a = fptosi float %f to i16
  %b = sitofp i16 %a to float
  %c = fptosi float %b to i16
  %d = sitofp i16 %c to float
  store volatile i16 %c, i16* %so
  store volatile float %d, float* %fo
  %p = fptosi float %f to i32
  %q = sitofp i32 %p to float
  %r = fptosi float %q to i32
  store volatile i32 %r, i32* %io
  ret void
}
