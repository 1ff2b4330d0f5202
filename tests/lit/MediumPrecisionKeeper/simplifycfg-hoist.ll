; SimplifyCFG hoists the twins of both arms into the branch's block,
; merging their metadata: stock LLVM drops the mark even when both arms
; carried it, the keeper gives it back then and only then.
; RUN: %pxopt -passes='simplifycfg<hoist-common-insts>' -S %s | FileCheck %s
; RUN: %pxopt -passes='simplifycfg<hoist-common-insts>' -keep-medium-precision=false -S %s | FileCheck %s --check-prefix=STOCK
; RUN: sed -e '/^target triple/d' %s | opt -passes='simplifycfg<hoist-common-insts>' -S - | FileCheck %s --check-prefix=STOCK
; RUN: sed -e 's/%b = fmul float %x, %y, !mediumPrecision !0/%b = fmul float %x, %y/' %s | %pxopt -passes='simplifycfg<hoist-common-insts>' -S - | FileCheck %s --check-prefix=STOCK
target triple = "zyt64"

; CHECK-LABEL: define float @hoist(
; CHECK-NEXT: entry:
; CHECK-NEXT: %a = fmul float %x, %y, !mediumPrecision
; STOCK-LABEL: define float @hoist(
; STOCK-NEXT: entry:
; STOCK-NEXT: %a = fmul float %x, %y{{$}}
define float @hoist(i1 %c, float %x, float %y) {
entry:
  br i1 %c, label %then, label %else
then:
  %a = fmul float %x, %y, !mediumPrecision !0
  %a2 = fadd float %a, 1.0
  br label %join
else:
  %b = fmul float %x, %y, !mediumPrecision !0
  %b2 = fadd float %b, 2.0
  br label %join
join:
  %r = phi float [ %a2, %then ], [ %b2, %else ]
  ret float %r
}

!0 = !{}
