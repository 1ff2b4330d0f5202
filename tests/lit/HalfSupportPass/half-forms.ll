; Half values are exact in memory, bit casts, widening and the interface of
; entry points (true halves), and computed at medium precision elsewhere
; (fake halves); conversion calls sit where the two meet, one per value and
; kind, directly after the value (after the phis for a phi, at the top of
; the entry block for an argument or constant).
; RUN: split-file %s %t
; RUN: %pxopt -passes=half-support -S %t/opencl.ll | FileCheck %s
; RUN: %pxopt -passes=half-support -S %t/vulkan.ll | FileCheck %s --check-prefix=VK
; RUN: not %pxopt -passes=half-support -S %t/width5.ll 2>&1 | FileCheck %s --check-prefix=WIDTH

;--- opencl.ll
target triple = "zyt64"

; The kernel's argument is true; the sum is fake and marked, and both
; stores share its true version.
; CHECK-LABEL: define spir_kernel void @kernel(
; CHECK-NEXT:  entry:
; CHECK-NEXT:    %0 = call half @__GetFakeHalf1(half %a)
; CHECK-NEXT:    %s = fadd nnan half %0, %0, !mediumPrecision ![[MP:[0-9]+]]
; CHECK-NEXT:    %1 = call half @__GetTrueHalf1(half %s)
; CHECK-NEXT:    store half %1, half addrspace(1)* %p
; CHECK-NEXT:    store half %1, half addrspace(1)* %q
define spir_kernel void @kernel(half %a, half addrspace(1)* %p, half addrspace(1)* %q) {
entry:
  %s = fadd nnan half %a, %a
  store half %s, half addrspace(1)* %p
  store half %s, half addrspace(1)* %q
  ret void
}

; Arguments of other functions are fake already.
; CHECK-LABEL: define spir_func half @helper(
; CHECK-NEXT:    %s = fmul half %a, %b, !mediumPrecision ![[MP]]
; CHECK-NEXT:    ret half %s
define spir_func half @helper(half %a, half %b) {
  %s = fmul half %a, %b
  ret half %s
}

; A loop phi entered with a constant (true) and carried by a sum (fake)
; splits into a true and a fake phi.
; CHECK-LABEL: define spir_func half @loop(
; CHECK-NEXT:  entry:
; CHECK-NEXT:    %0 = call half @__GetFakeHalf1(half 0xH3C00)
; CHECK:       loop:
; CHECK-NEXT:    %h = phi half [ 0xH3C00, %entry ], [ [[TRUE:%[0-9]+]], %loop ]
; CHECK-NEXT:    [[FAKE:%[0-9]+]] = phi half [ %0, %entry ], [ %next, %loop ]
; CHECK:         %next = fadd half [[FAKE]], [[FAKE]], !mediumPrecision
; CHECK-NEXT:    [[TRUE]] = call half @__GetTrueHalf1(half %next)
; CHECK:       exit:
; CHECK-NEXT:    ret half [[FAKE]]
define spir_func half @loop(i32 %n) {
entry:
  br label %loop
loop:
  %h = phi half [ 0xH3C00, %entry ], [ %next, %loop ]
  %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
  %next = fadd half %h, %h
  %i1 = add i32 %i, 1
  %c = icmp slt i32 %i1, %n
  br i1 %c, label %loop, label %exit
exit:
  ret half %h
}

; A phi of two loads is true: its fake version follows the phis. A select
; of a true and a fake value is fake.
; CHECK-LABEL: define spir_func half @merge(
; CHECK:       join:
; CHECK-NEXT:    %m = phi half [ %x, %left ], [ %y, %right ]
; CHECK-NEXT:    %k = phi i32
; CHECK-NEXT:    %0 = call half @__GetFakeHalf1(half %m)
; CHECK-NEXT:    %sel = select i1 %c, half %0, half %f
; CHECK-NEXT:    %r = fsub half %sel, %0, !mediumPrecision
define spir_func half @merge(i1 %c, half %f, half addrspace(1)* %p) {
entry:
  br i1 %c, label %left, label %right
left:
  %x = load half, half addrspace(1)* %p
  br label %join
right:
  %y = load half, half addrspace(1)* %p
  br label %join
join:
  %m = phi half [ %x, %left ], [ %y, %right ]
  %k = phi i32 [ 0, %left ], [ 1, %right ]
  %sel = select i1 %c, half %m, half %f
  %r = fsub half %sel, %m
  ret half %r
}

; Vectors of 8 and 16 halves have their own conversions; widening takes a
; true half.
; CHECK-LABEL: define spir_func void @wide(
; CHECK:         [[F8:%[0-9]+]] = call <8 x half> @__GetFakeHalf8(<8 x half> %v8)
; CHECK-NEXT:    %s8 = fadd <8 x half> [[F8]], [[F8]]
; CHECK-NEXT:    [[T8:%[0-9]+]] = call <8 x half> @__GetTrueHalf8(<8 x half> %s8)
; CHECK-NEXT:    store <8 x half> [[T8]]
; CHECK:         [[F16:%[0-9]+]] = call <16 x half> @__GetFakeHalf16(<16 x half> %v16)
; CHECK-NEXT:    %s16 = fadd <16 x half> [[F16]], [[F16]]
; CHECK-NEXT:    [[T16:%[0-9]+]] = call <16 x half> @__GetTrueHalf16(<16 x half> %s16)
; CHECK-NEXT:    %w = fpext <16 x half> [[T16]] to <16 x float>
define spir_func void @wide(<8 x half> addrspace(1)* %p, <16 x half> addrspace(1)* %q,
                            <16 x float> addrspace(1)* %r) {
  %v8 = load <8 x half>, <8 x half> addrspace(1)* %p
  %s8 = fadd <8 x half> %v8, %v8
  store <8 x half> %s8, <8 x half> addrspace(1)* %p
  %v16 = load <16 x half>, <16 x half> addrspace(1)* %q
  %s16 = fadd <16 x half> %v16, %v16
  %w = fpext <16 x half> %s16 to <16 x float>
  store <16 x float> %w, <16 x float> addrspace(1)* %r
  ret void
}

; CHECK: declare half @__GetFakeHalf1(half) [[ATTRS:#[0-9]+]]
; CHECK: declare half @__GetTrueHalf1(half) [[ATTRS]]
; CHECK: attributes [[ATTRS]] = { nounwind readnone }
; CHECK: ![[MP]] = !{}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}

;--- vulkan.ll
target triple = "zyt64"

; Vulkan: the store takes the product rounded to an exact half, the next
; product the unrounded one.
; VK-LABEL: define void @shader(
; VK-NEXT:    %m = fmul half %x, %y, !mediumPrecision
; VK-NEXT:    [[ROUNDED:%[0-9]+]] = call half @__GetTrueHalf1(half %m)
; VK-NEXT:    store half [[ROUNDED]], half addrspace(1)* %p
; VK-NEXT:    %m2 = fmul half %m, %x, !mediumPrecision
; VK-NEXT:    [[ROUNDED2:%[0-9]+]] = call half @__GetTrueHalf1(half %m2)
; VK-NEXT:    store half [[ROUNDED2]], half addrspace(1)* %p
define void @shader(half addrspace(1)* %p, half %x, half %y) {
  %m = fmul half %x, %y
  store half %m, half addrspace(1)* %p
  %m2 = fmul half %m, %x
  store half %m2, half addrspace(1)* %p
  ret void
}

!SPV.API.talq = !{}

;--- width5.ll
target triple = "zyt64"
; WIDTH: Half vectors of 5 elements are not supported.
define spir_func void @odd(<5 x half> addrspace(1)* %p) {
  %v = load <5 x half>, <5 x half> addrspace(1)* %p
  %s = fadd <5 x half> %v, %v
  store <5 x half> %s, <5 x half> addrspace(1)* %p
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
