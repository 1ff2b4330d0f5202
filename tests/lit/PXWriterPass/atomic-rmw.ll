; atomicrmw: one opcode per operation (32-bit / 64-bit in global memory,
; one local form), umax and umin on unsigned operands; local and, or and
; xor whose result is unused take their result-less opcode and no
; destination. nand and the floating-point forms must have been expanded
; before the writer: one that arrives fails the compile.
; RUN: split-file %s %t
; RUN: %pxopt -passes=px-writer -polyvex-listing %t/table.ll | FileCheck %s --implicit-check-not=problem:
; RUN: not %pxopt -passes=px-writer -polyvex-listing %t/nand.ll 2>&1 | FileCheck %s --check-prefix=NAND
; RUN: not %pxopt -passes=px-writer -polyvex-listing %t/fadd.ll 2>&1 | FileCheck %s --check-prefix=FADD

; CHECK-LABEL: record 0 kernel "table"
; CHECK: atom.g.xchg 0:{{[0-9]+}}.x(t4), 2:0.yyyy(t4), 2:0.xxxx(t4), 2:2.xxxx(t4), 15:0x0.xxxx(t5), 15:0x0.xxxx(t5) flags 0x1100/
; CHECK-NEXT: atom.g.add {{.*}}(t4),{{.*}}, 2:2.xxxx(t4), {{.*}} flags 0x1100/
; CHECK-NEXT: atom.g.sub {{.*}}(t4),{{.*}}, 2:2.xxxx(t4), {{.*}} flags 0x1100/
; CHECK-NEXT: atom.g.and {{.*}}(t4),{{.*}}, 2:2.xxxx(t4), {{.*}} flags 0x1100/
; CHECK-NEXT: atom.g.or {{.*}}(t4),{{.*}}, 2:2.xxxx(t4), {{.*}} flags 0x1100/
; CHECK-NEXT: atom.g.xor {{.*}}(t4),{{.*}}, 2:2.xxxx(t4), {{.*}} flags 0x1100/
; CHECK-NEXT: atom.g.max {{.*}}(t4),{{.*}}, 2:2.xxxx(t4), {{.*}} flags 0x1100/
; CHECK-NEXT: atom.g.max {{.*}}(t5),{{.*}}, 2:2.xxxx(t5), {{.*}} flags 0x1100/
; CHECK-NEXT: atom.g.min {{.*}}(t4),{{.*}}, 2:2.xxxx(t4), {{.*}} flags 0x1100/
; CHECK-NEXT: atom.g.min {{.*}}(t5),{{.*}}, 2:2.xxxx(t5), {{.*}} flags 0x1100/
;   64-bit add, monotonic.
; CHECK-NEXT: atom64.g.add 0:{{[0-9]+}}.xy^0x2(t4), 2:1.yyyy(t4), 2:1.xxxx(t4), 2:3.xyxy(t4), {{.*}} flags 0x1010/
;   Local: the word index selects the element; acq_rel at work-group scope.
; CHECK-NEXT: mad.p 0:[[L:[0-9]+]].x(t4)
; CHECK-NEXT: lshr 0:[[I1:[0-9]+]].x(t5), 0:[[L]].xxxx(t4), 15:0x2.xxxx(t5)
; CHECK-NEXT: atom.l.add 0:{{[0-9]+}}.x(t4), 20:0.xxxx(t4 i6:[[I1]]), 2:2.xxxx(t4) flags 0x880/
; CHECK-NEXT: lshr 0:[[I2:[0-9]+]].x(t5)
; CHECK-NEXT: red.l.and 20:0.xxxx(t4 i6:[[I2]]), 2:2.xxxx(t4) flags 0x880/
; CHECK-NEXT: lshr
; CHECK-NEXT: atom.l.or 0:[[OR:[0-9]+]].x(t4),
; CHECK-NEXT: st.g {{.*}} 0:[[OR]].xxxx(t4)
; CHECK-NEXT: ret

; NAND: error: Internal error: an atomicrmw nand in function "nand".
; FADD: error: Internal error: an atomicrmw fadd in function "fadd".

;--- table.ll
target triple = "zyt64"

@lv = internal addrspace(3) global [8 x i32] undef, align 4

define spir_kernel void @table(i32 addrspace(1)* %g, i64 addrspace(1)* %g64, i32 %v, i64 %w, i32 %i) {
  %x = atomicrmw xchg i32 addrspace(1)* %g, i32 %v seq_cst
  %a = atomicrmw add i32 addrspace(1)* %g, i32 %v seq_cst
  %s = atomicrmw sub i32 addrspace(1)* %g, i32 %v seq_cst
  %n = atomicrmw and i32 addrspace(1)* %g, i32 %v seq_cst
  %o = atomicrmw or i32 addrspace(1)* %g, i32 %v seq_cst
  %r = atomicrmw xor i32 addrspace(1)* %g, i32 %v seq_cst
  %mx = atomicrmw max i32 addrspace(1)* %g, i32 %v seq_cst
  %ux = atomicrmw umax i32 addrspace(1)* %g, i32 %v seq_cst
  %mn = atomicrmw min i32 addrspace(1)* %g, i32 %v seq_cst
  %un = atomicrmw umin i32 addrspace(1)* %g, i32 %v seq_cst
  %a64 = atomicrmw add i64 addrspace(1)* %g64, i64 %w monotonic
  %l = getelementptr [8 x i32], [8 x i32] addrspace(3)* @lv, i32 0, i32 %i
  %la = atomicrmw add i32 addrspace(3)* %l, i32 %v syncscope("work_group") acq_rel
  %ln = atomicrmw and i32 addrspace(3)* %l, i32 %v syncscope("work_group") acq_rel
  %lo = atomicrmw or i32 addrspace(3)* %l, i32 %v syncscope("work_group") acq_rel
  store i32 %lo, i32 addrspace(1)* %g
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}

;--- nand.ll
target triple = "zyt64"

define spir_kernel void @nand(i32 addrspace(1)* %g, i32 %v) {
  %n = atomicrmw nand i32 addrspace(1)* %g, i32 %v seq_cst
  store i32 %n, i32 addrspace(1)* %g
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}

;--- fadd.ll
target triple = "zyt64"

define spir_kernel void @fadd(float addrspace(1)* %g, float %v) {
  %n = atomicrmw fadd float addrspace(1)* %g, float %v seq_cst
  store float %n, float addrspace(1)* %g
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
