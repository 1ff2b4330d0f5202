; A module that no road marked: empty facts and a failed compile, not a
; crash.
; RUN: not %pxopt -passes=print-api-info %s 2>&1 | FileCheck %s

; CHECK-DAG: API kind: 0 (none)
; CHECK-DAG: entry points:{{$}}
; CHECK-DAG: Function not implemented for this API

target triple = "zyt64"

define spir_kernel void @k() {
  ret void
}
