; Under "__vem.init_private_vars" every stack slot is stored zero right
; after its alloca, at the type's ABI alignment, also when the alloca is
; the last instruction before the terminator. Without the mark nothing
; changes.
; RUN: %pxopt -passes=init-private-vars -S %s | FileCheck %s
; RUN: sed -e '/__vem.init_private_vars/d' %s | %pxopt -passes=init-private-vars -S \
; RUN:   | FileCheck %s --check-prefix=UNMARKED
target triple = "zyt64"

%Light = type { <3 x float>, float }

; CHECK-LABEL: define void @main(
; CHECK-NEXT: entry:
; CHECK-NEXT:   %lights = alloca [2 x %Light]
; CHECK-NEXT:   store [2 x %Light] zeroinitializer, [2 x %Light]* %lights, align 16
; CHECK-NEXT:   %count = alloca i32
; CHECK-NEXT:   store i32 0, i32* %count, align 4
; CHECK-NEXT:   store i32 1, i32* %count
; CHECK:      next:
; CHECK-NEXT:   %late = alloca float
; CHECK-NEXT:   store float 0.000000e+00, float* %late, align 4
; CHECK-NEXT:   ret void
; UNMARKED-NOT: store {{.*}}zeroinitializer
; UNMARKED-NOT: store i32 0
; UNMARKED-NOT: store float
define void @main() {
entry:
  %lights = alloca [2 x %Light]
  %count = alloca i32
  store i32 1, i32* %count
  br label %next
next:
  %late = alloca float
  ret void
}

!__vem.init_private_vars = !{}
