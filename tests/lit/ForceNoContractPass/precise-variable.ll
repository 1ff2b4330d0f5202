; Everything that contributes to the variable decorated NoContraction (59)
; loses its "mediumPrecision" mark and its reassoc and contract flags and
; keeps its other flags: operands, stack slots, the conditions that choose
; a phi's value, stores made by a callee through a pointer argument, the
; actual arguments that reach such a store, and the part of a callee's
; returned value that depends on its arguments. Contributions to a global
; with another decoration stay as they are.
; RUN: %pxopt -passes=force-no-contract -S %s | FileCheck %s
target triple = "zyt64"

@_I4prec = global float 0.0
@_I5plain = global float 0.0

; CHECK-LABEL: define void @main(
; CHECK:      %m = fmul nnan ninf float %x, %y{{$}}
; CHECK-NEXT: %s = fadd nnan ninf nsz arcp afn float %m, 1.000000e+00{{$}}
; CHECK-NEXT: %u = fmul contract float %x, %x, !mediumPrecision !{{[0-9]+}}
; CHECK-NEXT: %c = fcmp nnan olt float %s, %y{{$}}
; CHECK:      %z = fmul float %y, %y{{$}}
; CHECK:      %p = phi float [ %s, %entry ], [ %z, %other ]
; CHECK:      %slotted = fsub float %p, 1.000000e+00{{$}}
; CHECK:      %arg = fmul float %x, 4.000000e+00{{$}}
; CHECK:      %ea = fadd float %x, 5.000000e+00{{$}}
; CHECK-NEXT: %eb = fadd contract float %x, 6.000000e+00, !mediumPrecision !{{[0-9]+}}
; CHECK-NEXT: %r = call float @scale(float %ea, float %eb)
; CHECK:      %q = fmul contract float %r, %x, !mediumPrecision !{{[0-9]+}}
define void @main(float %x, float %y) {
entry:
  %slot = alloca float
  %m = fmul reassoc nnan ninf contract float %x, %y, !mediumPrecision !0
  %s = fadd fast float %m, 1.0, !mediumPrecision !0
  %u = fmul contract float %x, %x, !mediumPrecision !0
  %c = fcmp nnan contract olt float %s, %y, !mediumPrecision !0
  br i1 %c, label %join, label %other
other:
  %z = fmul contract float %y, %y, !mediumPrecision !0
  br label %join
join:
  %p = phi float [ %s, %entry ], [ %z, %other ]
  %slotted = fsub contract float %p, 1.0, !mediumPrecision !0
  store float %slotted, float* %slot
  %v = load float, float* %slot
  store float %v, float* @_I4prec
  %arg = fmul contract float %x, 4.0, !mediumPrecision !0
  call void @store_scaled(float* @_I4prec, float %arg)
  %ea = fadd contract float %x, 5.0, !mediumPrecision !0
  %eb = fadd contract float %x, 6.0, !mediumPrecision !0
  %r = call float @scale(float %ea, float %eb)
  call void @store_plain(float %r)
  %q = fmul contract float %r, %x, !mediumPrecision !0
  store float %q, float* @_I5plain
  ret void
}

; The stored product is traced through the pointer argument; its argument
; %v brings in the caller's %arg.
; CHECK-LABEL: define void @store_scaled(
; CHECK-NEXT: %d = fmul float %v, 2.000000e+00{{$}}
define void @store_scaled(float* %p, float %v) {
  %d = fmul contract float %v, 2.0, !mediumPrecision !0
  store float %d, float* %p
  ret void
}

; Only %a reaches the returned value: the caller's %eb stays as it was.
; CHECK-LABEL: define float @scale(
; CHECK-NEXT: %t = fmul float %a, 3.000000e+00{{$}}
; CHECK-NEXT: %w = fmul contract float %b, %b, !mediumPrecision !{{[0-9]+}}
define float @scale(float %a, float %b) {
  %t = fmul contract float %a, 3.0, !mediumPrecision !0
  %w = fmul contract float %b, %b, !mediumPrecision !0
  store float %w, float* @_I5plain
  ret float %t
}

; A store of the returned value into the precise variable, inside a callee.
define void @store_plain(float %v) {
  store float %v, float* @_I4prec
  ret void
}

!SPV.API.talq = !{}
!prec = !{!1}
!plain = !{!4}
!0 = !{}
!1 = !{!"0", !"0", !2}
!2 = !{!3}
!3 = !{!"59", !"0"}
!4 = !{!"0", !"0", !5}
!5 = !{!6}
!6 = !{!"30", !"0"}
