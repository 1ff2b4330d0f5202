; A module of no API has no handler list: the pass leaves it as it is and
; does not fail the compile for the missing API.
; RUN: %pxopt -S %s -o %t.before
; RUN: %pxopt -passes='builtins-writer<fast-math=25>' -print-pending-builtins -S %s -o %t.after 2>&1 | count 0
; RUN: diff %t.before %t.after
target triple = "zyt64"

define float @f(float %x) {
  %r = call float @_Z4sqrtf(float %x)
  ret float %r
}
declare float @_Z4sqrtf(float)
