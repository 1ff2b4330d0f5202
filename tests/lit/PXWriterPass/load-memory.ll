; Loads through memory addresses: generic pointers by opcode 219; local
; memory by 327 (an under-aligned narrow vector as pieces of the alignment's
; width, then unpacked); global memory by 217 with the volatile flag and the
; cache configuration the load carries; descriptor pointers (address space
; 33) with their descriptor, fifth word and access number, as their stores.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

@lv = internal addrspace(3) global [8 x i16] undef, align 4

; CHECK-LABEL: record 0 kernel "loads"
; CHECK: ld.gen 0:{{[0-9]+}}.x(t4), [[Q:2:[0-9]+]].yyyy(t4), [[Q]].xxxx(t4), 15:0x1.xxxx(t5){{( precise)?( aux| scope| line|$)}}
; CHECK-NEXT: mad.p 0:[[L:[0-9]+]].x(t4)
; CHECK-NEXT: l.xfer 0:[[P:[0-9]+]].x(t10), 20:0.xxxx(t4 b1), 0:[[L]].xxxx(t4), 15:0x4.xxxx(t5)
; CHECK-NEXT: lshr 0:[[Y:[0-9]+]].x(t6), 0:[[P]].xxxx(t5), 15:0x0.xxxx(t5)
; CHECK-NEXT: and 0:[[Y]].x(t6), 0:[[Y]].xxxx(t6), 15:0xffff.xxxx(t5)
; CHECK-NEXT: lshr 0:[[Y]].y^0x2(t6), 0:[[P]].xxxx(t5), 15:0x10.xxxx(t5)
;   Volatile (0x4) with the cache configuration 0x100000.
; CHECK-NEXT: ld.g{{.*}}, [[G:2:[0-9]+]].yyyy(t4), [[G]].xxxx(t4), 15:0x0.xxxx(t5), 15:0x3.xxxx(t5), 15:0x1.xxxx(t5), 15:0x0.xxxx(t5), 15:0x0.xxxx(t5), 15:0x0.xxxx(t5) flags 0x100004/
;   Descriptor pointers: the GEP keeps the descriptor and fifth word.
; CHECK-NEXT: mov 0:[[D:[0-9]+]].zw^0x6(t4), [[DA:2:[0-9]+]].zwzw(t4)
; CHECK-NEXT: mov 0:[[D5:[0-9]+]].x(t4), 2:{{[0-9]+}}.xxxx(t4)
; CHECK-NEXT: mad.p 0:[[D]].x(t4), 0:[[D]].y^0x2(t4),{{.*}}, 15:0x4.xxxx(t4), [[DA]].xxxx(t4), [[DA]].yyyy(t4)
; CHECK-NEXT: ld.g 0:[[W:[0-9]+]].x(t4), 0:[[D]].yyyy(t4), 0:[[D]].xxxx(t4), 15:0x0.xxxx(t5), 15:0x3.xxxx(t5), 15:0x1.xxxx(t5), 0:[[D]].zwzw(t4), 0:[[D5]].xxxx(t4), 15:0x1.xxxx(t5) flags 0x2000000/
; CHECK-NEXT: st.g 0:[[D]].yyyy(t4), 0:[[D]].xxxx(t4), 15:0x1.xxxx(t5), 15:0x3.xxxx(t5), 0:[[W]].xxxx(t4), 0:[[D]].zwzw(t4), 0:[[D5]].xxxx(t4), 15:0x1.xxxx(t5) flags 0x2000000/
define spir_kernel void @loads(i32 addrspace(1)* %g, i32 addrspace(4)* %q, i32 addrspace(33)* %d, i32 %i, <4 x i8> addrspace(1)* %b) {
  %x = load i32, i32 addrspace(4)* %q, align 4
  %l = getelementptr [8 x i16], [8 x i16] addrspace(3)* @lv, i32 0, i32 %i
  %lp = bitcast i16 addrspace(3)* %l to <2 x i16> addrspace(3)*
  %y = load <2 x i16>, <2 x i16> addrspace(3)* %lp, align 1
  %z = load volatile i32, i32 addrspace(1)* %g, align 4, !vemCacheCfg !1
  %de = getelementptr i32, i32 addrspace(33)* %d, i32 %i
  %w = load i32, i32 addrspace(33)* %de, align 4
  store i32 %w, i32 addrspace(33)* %de, align 4
  %s = add i32 %x, %z
  store i32 %s, i32 addrspace(1)* %g
  %y0 = extractelement <2 x i16> %y, i32 0
  %ye = zext i16 %y0 to i32
  store i32 %ye, i32 addrspace(1)* %g
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
!1 = !{i32 1048576}
