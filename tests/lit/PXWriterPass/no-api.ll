; A module of no client API never reaches the writer in a compile; run on
; one, the writer fails the compile with a message and writes nothing.
; RUN: not %pxopt -passes=px-writer -polyvex-listing %s 2>&1 | FileCheck %s
target triple = "zyt64"

; CHECK: Internal error: the Polyvex writer was given a module of no client API (kind 0).
; CHECK-NOT: program kernels

define spir_kernel void @k() {
  ret void
}
