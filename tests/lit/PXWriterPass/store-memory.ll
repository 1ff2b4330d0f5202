; Stores through memory addresses: local narrow vectors as pieces of the
; alignment's width; an under-aligned word through a generic pointer in two
; 16-bit pieces (the second two bytes on), through a global one whole;
; atomic stores of global, local and generic memory keep their order and
; scope; volatile stores carry flag 0x4.
; RUN: split-file %s %t
; RUN: %pxopt -passes=px-writer -polyvex-listing %t/memory.ll | FileCheck %s --implicit-check-not=problem:
; RUN: not %pxopt -passes=px-writer -polyvex-listing %t/private-atomic.ll 2>&1 | FileCheck %s --check-prefix=PRIVATE

; CHECK-LABEL: record 0 kernel "memory"
; CHECK: mad.p 0:[[L:[0-9]+]].x(t4)
;   <2 x i16>, alignment 1: one word in four bytes.
; CHECK: or 0:[[V:[0-9]+]].x(t4)
; CHECK-NEXT: l.xfer 20:0.x(t4), 0:[[V]].xxxx(t10), 0:[[L]].xxxx(t4), 15:0x4.xxxx(t5){{( precise)?( aux| scope| line|$)}}
;   The same with alignment 2: two 16-bit halves.
; CHECK: or 0:[[V2:[0-9]+]].x(t4)
; CHECK-NEXT: l.xfer 20:0.x(t4), 0:[[V2]].xxxx(t7), 0:[[L]].xxxx(t4), 15:0x2.xxxx(t5){{( precise)?( aux| scope| line|$)}}
;   Generic i32, alignment 2.
; CHECK-NEXT: st.gen 2:1.yyyy(t4), 2:1.xxxx(t4), 15:0x1.xxxx(t5), 2:3.xxxx(t7){{( precise)?( aux| scope| line|$)}}
; CHECK-NEXT: lshr 0:[[HI:[0-9]+]].x(t5), 2:3.xxxx(t5), 15:0x10.xxxx(t5)
; CHECK-NEXT: mad.p 0:[[A:[0-9]+]].x(t4), 0:[[A]].y^0x2(t4), 15:0x1.xxxx(t5), 15:0x2.xxxx(t5), 2:1.xxxx(t4), 2:1.yyyy(t4)
; CHECK-NEXT: st.gen 0:[[A]].yyyy(t4), 0:[[A]].xxxx(t4), 15:0x1.xxxx(t5), 0:[[HI]].xxxx(t7){{( precise)?( aux| scope| line|$)}}
;   Global i32, alignment 2: one store.
; CHECK-NEXT: st.g 2:0.yyyy(t4), 2:0.xxxx(t4), 15:0x1.xxxx(t5), 15:0x3.xxxx(t5), 2:3.xxxx(t4), 15:0x0.xxxx(t5), 15:0x0.xxxx(t5), 15:0x0.xxxx(t5){{( precise)?( aux| scope| line|$)}}
;   Atomic: release at work-group scope (0x40 | 0x800), sequentially
;   consistent at system scope (0x100 | 0x1000), monotonic (0x10 | 0x1000).
; CHECK-NEXT: st.g 2:0.yyyy(t4), 2:0.xxxx(t4), 15:0x1.xxxx(t5), 15:0x3.xxxx(t5), 2:3.xxxx(t4), {{.*}} flags 0x840/
; CHECK-NEXT: l.xfer 20:0.x(t4), 2:3.xxxx(t4), 0:[[L]].xxxx(t4), 15:0x1.xxxx(t5) flags 0x1100/
; CHECK-NEXT: st.gen 2:1.yyyy(t4), 2:1.xxxx(t4), 15:0x1.xxxx(t5), 2:3.xxxx(t4) flags 0x1010/
; CHECK-NEXT: st.g {{.*}} flags 0x4/
; CHECK-NEXT: ret

; PRIVATE: error: Internal error: an atomic store to address space 0 in function "atomic".

;--- memory.ll
target triple = "zyt64"

@lv = internal addrspace(3) global [8 x i32] undef, align 4

define spir_kernel void @memory(i32 addrspace(1)* %g, i32 addrspace(4)* %q, <2 x i16> %h, i32 %w, i32 %i) {
  %l = getelementptr [8 x i32], [8 x i32] addrspace(3)* @lv, i32 0, i32 %i
  %lh = bitcast i32 addrspace(3)* %l to <2 x i16> addrspace(3)*
  store <2 x i16> %h, <2 x i16> addrspace(3)* %lh, align 1
  store <2 x i16> %h, <2 x i16> addrspace(3)* %lh, align 2
  store i32 %w, i32 addrspace(4)* %q, align 2
  store i32 %w, i32 addrspace(1)* %g, align 2
  store atomic i32 %w, i32 addrspace(1)* %g syncscope("work_group") release, align 4
  store atomic i32 %w, i32 addrspace(3)* %l seq_cst, align 4
  store atomic i32 %w, i32 addrspace(4)* %q monotonic, align 4
  store volatile i32 %w, i32 addrspace(1)* %g, align 4
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}

;--- private-atomic.ll
target triple = "zyt64"

define spir_kernel void @atomic(i32 addrspace(1)* %out, i32 %w) {
  %p = alloca i32, align 4
  store atomic i32 %w, i32* %p seq_cst, align 4
  %v = load i32, i32* %p, align 4
  store i32 %v, i32 addrspace(1)* %out
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
