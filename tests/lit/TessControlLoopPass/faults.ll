; A patch size the target cannot run (absent, 0, the 4294967295 of a
; shader without output vertices, above 32), and a partition the loops
; cannot express (a barrier under a condition leaves two exits), fail the
; compile instead of building wrong loops.
; RUN: split-file %s %t
; RUN: not %pxopt -passes=tess-control-loop -S %t/absent.ll 2>&1 | FileCheck %s --check-prefix=SIZE
; RUN: sed 's/PATCH/0/' %t/sized.ll > %t/zero.ll
; RUN: not %pxopt -passes=tess-control-loop -S %t/zero.ll 2>&1 | FileCheck %s --check-prefix=SIZE
; RUN: sed 's/PATCH/4294967295/' %t/sized.ll > %t/none.ll
; RUN: not %pxopt -passes=tess-control-loop -S %t/none.ll 2>&1 | FileCheck %s --check-prefix=SIZE
; RUN: sed 's/PATCH/33/' %t/sized.ll > %t/large.ll
; RUN: not %pxopt -passes=tess-control-loop -S %t/large.ll 2>&1 | FileCheck %s --check-prefix=SIZE
; RUN: sed 's/PATCH/32/' %t/sized.ll > %t/largest.ll
; RUN: %pxopt -passes=tess-control-loop -S %t/largest.ll | FileCheck %s --check-prefix=LARGEST
; RUN: not %pxopt -passes=tess-control-loop -S %t/two-exits.ll 2>&1 | FileCheck %s --check-prefix=EXITS
; SIZE: The output patch size of a tessellation-control shader must be between 1 and 32.
; LARGEST: icmp ult i32 %{{[0-9]+}}, 32
; EXITS: Internal error: a barrier partition of a tessellation-control shader has several exits.

;--- absent.ll
target triple = "zyt64"
define void @main() {
  ret void
}
!SPV.API.talq = !{}
!SPV.EntryPoints = !{!0}
!0 = !{void ()* @main}

;--- sized.ll
target triple = "zyt64"
define void @main() {
  ret void
}
!SPV.API.talq = !{}
!SPV.EntryPoints = !{!0}
!SPV.API.output_patch_size = !{!1}
!0 = !{void ()* @main}
!1 = !{!"PATCH"}

;--- two-exits.ll
target triple = "zyt64"
declare void @"VEM::TessBarrier"()
define void @main(i1 %c) {
entry:
  br i1 %c, label %then, label %else
then:
  call void @"VEM::TessBarrier"()
  br label %join
else:
  br label %join
join:
  ret void
}
!SPV.API.talq = !{}
!SPV.EntryPoints = !{!0}
!SPV.API.output_patch_size = !{!1}
!0 = !{void (i1)* @main}
!1 = !{!"3"}
