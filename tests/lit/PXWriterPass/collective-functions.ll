; Work-group functions in the kernel's work-group-function buffer (local
; buffer 2 here). Each works in the half at byte 4h x t and ends flipping
; t, so consecutive functions alternate halves; the simple form of
; all/any does the same (it must not write the half the previous function
; may still read). Integer reductions fold through local atomics from the
; identity (unsigned max: 0, op 257); float reductions fold in lane order
; from 0x7FC00000 for min. A group of 256 required invocations votes per
; 128-invocation slice. Signed 64-bit min runs on the unsigned order with
; the high words' sign bits flipped, and flips the result back. A
; work_group_ name outside the five families, and a double reduction,
; leave the kernel without a record.
; RUN: not %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "wg"
; CHECK: label
; CHECK-NEXT: mul [[B:0:[0-9]+]].x(t5), 15:0x200.xxxx(t5), [[T:0:[0-9]+]].xxxx(t4)
; CHECK-NEXT: mul [[I:0:[0-9]+]].x(t5), 15:0x80.xxxx(t5), [[T]].xxxx(t4)
; CHECK-NEXT: l.xfer 20:0.{{.*}}(t4 b2), 15:0x0.xxxx(t5), [[B]].xxxx(t5), 15:0x1.xxxx(t5)
; CHECK: atom.l.add{{.*}}, 20:0.xxxx(t4 b2 i{{[0-9]+}}:{{[0-9]+}} x4), 2:1.xxxx(t4)
; CHECK: l.xfer{{.*}}, 20:0.xyzw(t4 b2), [[B]].xxxx(t5), 15:0x1.xxxx(t5)
; CHECK-NEXT: sel [[T]].x(t4), [[T]].xxxx(t4), 15:0x0.xxxx(t5), 15:0x1.xxxx(t5)
; CHECK: mul [[B2:0:[0-9]+]].x(t5), 15:0x200.xxxx(t5), [[T]].xxxx(t4)
; CHECK: sel [[T]].x(t4), [[T]].xxxx(t4), 15:0x0.xxxx(t5), 15:0x1.xxxx(t5)
;   work_group_any, simple form: initialised to 0, voted, read, all at B.
; CHECK: mul [[B3:0:[0-9]+]].x(t5), 15:0x200.xxxx(t5), [[T]].xxxx(t4)
; CHECK-NEXT: mul
; CHECK-NEXT: l.xfer 20:0.{{.*}}, 15:0x0.xxxx(t5), [[B3]].xxxx(t5), 15:0x1.xxxx(t5)
; CHECK: if 2:1.xxxx(t4)
; CHECK-NEXT: l.xfer 20:0.{{.*}}, 15:0x1.xxxx(t5), [[B3]].xxxx(t5), 15:0x1.xxxx(t5)
; CHECK-NEXT: endif
; CHECK: l.xfer{{.*}}, 20:0.xyzw(t4 b2), [[B3]].xxxx(t5), 15:0x1.xxxx(t5)
; CHECK-NEXT: sel [[T]].x(t4)

; CHECK-LABEL: record 1 empty
; CHECK-LABEL: record 2 empty

; CHECK-LABEL: record 3 kernel "wgfloat"
;   The lane-ordered fold, then the slots.
; CHECK: mov [[ACC:0:[0-9]+]].x(t5), 15:0x7fc00000.xxxx(t5)
; CHECK-NEXT: mov [[N:0:[0-9]+]].x(t5), 15:0x0.xxxx(t5)
; CHECK-NEXT: label [[LH:9:[0-9]+]].xxxx(t5)
; CHECK-NEXT: eq [[C:0:[0-9]+]].x(t5), [[N]].xxxx(t5), 7:10.xxxx(t4)
; CHECK-NEXT: if [[C]].xxxx(t5)
; CHECK-NEXT: min [[ACC]].x(t0), [[ACC]].xxxx(t0), 2:1.xxxx(t0)
; CHECK-NEXT: endif
; CHECK-NEXT: sg.lane [[ACC]].x(t0), [[ACC]].xxxx(t0), [[N]].xxxx(t5)
; CHECK-NEXT: add [[N]].x(t5), [[N]].xxxx(t5), 15:0x1.xxxx(t5)
; CHECK-NEXT: lt [[C]].x(t5), [[N]].xxxx(t5), 15:0x80.xxxx(t5)
; CHECK-NEXT: br.cond [[C]].xxxx(t5), [[LH]].xxxx(t5), [[LE:9:[0-9]+]].xxxx(t5)
; CHECK-NEXT: label [[LE]].xxxx(t5)
; CHECK: min [[SUM:0:[0-9]+]].x(t0), [[SUM]].xxxx(t0), [[ACC]].xxxx(t0)

; CHECK-LABEL: record 4 kernel "wglong"
; CHECK: mov [[UX:0:[0-9]+]].x(t5), [[L:2:1]].xxxx(t5)
; CHECK-NEXT: xor [[UX]].y^0x2(t5), [[L]].yyyy(t5), 15:0x80000000.xxxx(t5)
; CHECK-NEXT: l.xfer{{.*}}, 15:0xffffffff.xxxx(t5)
; CHECK: l.xfer{{.*}}, 15:0xffffffff.xxxx(t5)
; CHECK: atom.l.min{{.*}}, 20:0.yyyy(t5 b2 {{.*}}), [[UX]].yyyy(t5)
; CHECK: eq [[EQ:0:[0-9]+]].x(t5), 20:0.yyyy(t5 b2 {{.*}}), [[UX]].yyyy(t5)
; CHECK-NEXT: if [[EQ]].xxxx(t5)
; CHECK-NEXT: atom.l.min{{.*}}, 20:0.xxxx(t5 b2 {{.*}}), [[UX]].xxxx(t5)
; CHECK: l.xfer [[U:0:[0-9]+]].xy^0x2(t5), 20:0.xyzw(t4 b2),{{.*}}, 15:0x2.xxxx(t5)
; CHECK-NEXT: mov [[R:0:[0-9]+]].x(t4), [[U]].xxxx(t5)
; CHECK-NEXT: xor [[R]].y^0x2(t5), [[U]].yyyy(t5), 15:0x80000000.xxxx(t5)

; CHECK-LABEL: record 5 kernel "wgmax"
; CHECK: l.xfer{{.*}}, 15:0x0.xxxx(t5),{{.*}}, 15:0x1.xxxx(t5)
; CHECK: atom.l.max {{.*}}(t5), 20:0.xxxx(t5 b2 {{.*}}), 2:1.xxxx(t5)

;   The exclusive scan of int: D starts at 0, the slot at the identity; the
;   atomic's old value is the prefix, with no add after it.
; CHECK-LABEL: record 6 kernel "wgscan"
; CHECK: mov [[D:0:[0-9]+]].x(t4), 15:0x0.xxxx(t5)
; CHECK-NEXT: l.xfer 20:0.{{.*}}, 15:0x0.xxxx(t5)
; CHECK-NEXT: barrier
; CHECK-NEXT: add
; CHECK-NEXT: atom.l.add [[D]].x(t4), 20:0.xxxx(t4 b2 {{.*}}), 2:1.xxxx(t4)
; CHECK-NEXT: if 2:5.xxxx(t5 b1)
;   The broadcast after it works in the other half.
; CHECK: eq [[C:0:[0-9]+]].x(t5),{{.*}}, 2:2.xxxx(t4)
; CHECK-NEXT: if [[C]].xxxx(t5)
; CHECK-NEXT: l.xfer 20:0.{{.*}}, [[D]].xxxx(t4)

;   Slices: each votes in its own slot, then the first two lanes of each
;   slice read the two slots.
; CHECK-LABEL: record 7 kernel "wgslice"
; CHECK: if 2:1.xxxx(t4)
; CHECK-NEXT: l.xfer 20:0.{{.*}}, 15:0x1.xxxx(t5)
; CHECK-NEXT: endif
; CHECK-NEXT: barrier.cnt
; CHECK: lt [[C:0:[0-9]+]].x(t5), 7:10.xxxx(t4), 15:0x2.xxxx(t5)
; CHECK: sg.any
; CHECK: sg.lane
; CHECK-NEXT: sel
; CHECK-NEXT: sel

declare i32 @_Z21work_group_reduce_addi(i32)
declare i32 @_Z21work_group_reduce_maxj(i32)
declare float @_Z21work_group_reduce_minf(float)
declare i32 @_Z14work_group_anyi(i32)
declare i32 @_Z29work_group_scan_exclusive_addi(i32)
declare i32 @_Z20work_group_broadcastim(i32, i64)
declare i64 @_Z21work_group_reduce_minl(i64)
declare void @_Z18work_group_barrierj(i32)
declare double @_Z21work_group_reduce_addd(double)
define spir_kernel void @wg(i32 addrspace(1)* %out, float addrspace(1)* %fo, i64 addrspace(1)* %lo, i32 %x, float %f, i64 %l) {
  %a = call i32 @_Z21work_group_reduce_addi(i32 %x)
  store volatile i32 %a, i32 addrspace(1)* %out
  %b = call i32 @_Z21work_group_reduce_addi(i32 %a)
  store volatile i32 %b, i32 addrspace(1)* %out
  %any = call i32 @_Z14work_group_anyi(i32 %x)
  store volatile i32 %any, i32 addrspace(1)* %out
  ret void
}
define spir_kernel void @wgmax(i32 addrspace(1)* %out, i32 %x) {
  %m = call i32 @_Z21work_group_reduce_maxj(i32 %x)
  store volatile i32 %m, i32 addrspace(1)* %out
  ret void
}
define spir_kernel void @wgslice(i32 addrspace(1)* %out, i32 %x) !reqd_work_group_size !1 {
  %any = call i32 @_Z14work_group_anyi(i32 %x)
  store volatile i32 %any, i32 addrspace(1)* %out
  ret void
}
define spir_kernel void @wgfloat(float addrspace(1)* %out, float %f) {
  %m = call float @_Z21work_group_reduce_minf(float %f)
  store volatile float %m, float addrspace(1)* %out
  ret void
}
define spir_kernel void @wgscan(i32 addrspace(1)* %out, i32 %x, i64 %i) {
  %s = call i32 @_Z29work_group_scan_exclusive_addi(i32 %x)
  store volatile i32 %s, i32 addrspace(1)* %out
  %b = call i32 @_Z20work_group_broadcastim(i32 %s, i64 %i)
  store volatile i32 %b, i32 addrspace(1)* %out
  ret void
}
define spir_kernel void @wglong(i64 addrspace(1)* %out, i64 %l) {
  %m = call i64 @_Z21work_group_reduce_minl(i64 %l)
  store volatile i64 %m, i64 addrspace(1)* %out
  ret void
}
define spir_kernel void @wgbarrier() {
  call void @_Z18work_group_barrierj(i32 1)
  ret void
}
define spir_kernel void @wgdouble(double %d) {
  %r = call double @_Z21work_group_reduce_addd(double %d)
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
!1 = !{i32 16, i32 16, i32 1}
