; Local variables, most strictly aligned first: written ones share the
; static buffer at offsets rounded to their alignment; one only read gets a
; buffer of its own at offset 0. Each pointer is the offset, with a high
; word 0 for 64-bit pointers. A non-zero initialiser is stored whole (all
; its words, as memory lays them out: four bytes a word), a zero one not at
; all. A 256th separate buffer would wrap to
; the static buffer: the kernel is refused.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
; RUN: sed -e 's/zyt64/zyt/' %s | %pxopt -passes=px-writer -polyvex-listing - | FileCheck %s --check-prefix=PTR32
; RUN: python3 %S/Inputs/locals-buffers.py 255 | %pxopt -passes=px-writer -polyvex-listing - | FileCheck %s --check-prefix=BUFFERS255
; RUN: python3 %S/Inputs/locals-buffers.py 256 | not %pxopt -passes=px-writer -polyvex-listing - 2>&1 | FileCheck %s --check-prefix=BUFFERS256
target triple = "zyt64"

@c3 = internal addrspace(3) global [3 x i8] undef, align 4
@h = internal addrspace(3) global i16 undef, align 2
@ro = internal addrspace(3) global [4 x i32] undef, align 4
@init = internal addrspace(3) global [2 x i32] [i32 7, i32 9], align 4
@zero = internal addrspace(3) global [2 x i32] zeroinitializer, align 4
@text = internal addrspace(3) global [6 x i8] c"abcdef", align 1

; CHECK-LABEL: record 0 kernel "locals"
;   @c3 at 0, @ro its own buffer at 0, @init at 4 (stored: two words),
;   @zero at 12, @h at 20.
; CHECK: mov 0:[[C3:[0-9]+]].x(t4), 15:0x0.xxxx(t5)
; CHECK-NEXT: mov 0:[[C3]].y^0x2(t4), 15:0x0.xxxx(t5)
; CHECK-NEXT: mov 0:[[RO:[0-9]+]].x(t4), 15:0x0.xxxx(t5)
; CHECK-NEXT: mov 0:[[RO]].y^0x2(t4), 15:0x0.xxxx(t5)
; CHECK-NEXT: mov 0:[[IN:[0-9]+]].x(t4), 15:0x4.xxxx(t5)
; CHECK-NEXT: mov 0:[[IN]].y^0x2(t4), 15:0x0.xxxx(t5)
; CHECK-NEXT: mov 0:[[IMG:[0-9]+]].x(t5), 15:0x7.xxxx(t5)
; CHECK-NEXT: mov 0:[[IMG]].y^0x2(t5), 15:0x9.xxxx(t5)
; CHECK-NEXT: l.xfer 20:0.x(t4), 0:[[IMG]].xyxy(t5), 15:0x10.xxxx(t5), 15:0x2.xxxx(t5)
; CHECK-NEXT: mov 0:[[ZE:[0-9]+]].x(t4), 15:0xc.xxxx(t5)
; CHECK-NEXT: mov 0:[[ZE]].y^0x2(t4), 15:0x0.xxxx(t5)
; CHECK-NEXT: mov 0:[[H:[0-9]+]].x(t4), 15:0x14.xxxx(t5)
; CHECK-NEXT: mov 0:[[H]].y^0x2(t4), 15:0x0.xxxx(t5)
;   @text at 22: two words of bytes.
; CHECK-NEXT: mov 0:[[TX:[0-9]+]].x(t4), 15:0x16.xxxx(t5)
; CHECK-NEXT: mov 0:[[TX]].y^0x2(t4), 15:0x0.xxxx(t5)
; CHECK-NEXT: mov 0:[[TI:[0-9]+]].x(t5), 15:0x64636261.xxxx(t5)
; CHECK-NEXT: mov 0:[[TI]].y^0x2(t5), 15:0x6665.xxxx(t5)
; CHECK-NEXT: l.xfer 20:0.x(t4), 0:[[TI]].xyxy(t5), 15:0x58.xxxx(t5), 15:0x2.xxxx(t5)
; CHECK-NEXT: label
; CHECK: l.xfer 20:0.x(t4), {{.*}}(t9), 0:{{[0-9]+}}.xxxx(t4), 15:0x1.xxxx(t5)
; CHECK: l.xfer 20:0.x(t4), {{.*}}(t6), 0:[[H]].xxxx(t4), 15:0x1.xxxx(t5)
;   The read-only variable is read from buffer 1.
; CHECK: mad.p {{.*}} 0:[[RO]].xxxx(t4 b1), 0:[[RO]].yyyy(t4 b1)
; CHECK-NEXT: l.xfer{{.*}}, 20:0.xxxx(t4 b1),

; PTR32-LABEL: record 0 kernel "locals"
; PTR32: mov 0:{{[0-9]+}}.x(t4), 15:0x0.xxxx(t5)
; PTR32-NEXT: mov 0:{{[0-9]+}}.x(t4), 15:0x0.xxxx(t5)
; PTR32-NEXT: mov 0:{{[0-9]+}}.x(t4), 15:0x4.xxxx(t5)
; PTR32-NEXT: mov {{.*}} 15:0x7.xxxx(t5)
; PTR32-NEXT: mov {{.*}} 15:0x9.xxxx(t5)
; PTR32-NEXT: l.xfer
; PTR32-NEXT: mov 0:{{[0-9]+}}.x(t4), 15:0xc.xxxx(t5)
; PTR32-NEXT: mov 0:{{[0-9]+}}.x(t4), 15:0x14.xxxx(t5)
; PTR32-NEXT: mov 0:{{[0-9]+}}.x(t4), 15:0x16.xxxx(t5)
; PTR32: label

; BUFFERS255: record 0 kernel "buffers255"
; BUFFERS255: , 20:0.xxxx(t4 b255)
; BUFFERS256: error: Kernel "buffers256" uses more than 255 local buffers.
; BUFFERS256-NOT: error
define spir_kernel void @locals(i32 addrspace(1)* %out, i32 %i) {
  %a = getelementptr [3 x i8], [3 x i8] addrspace(3)* @c3, i32 0, i32 %i
  store i8 1, i8 addrspace(3)* %a, align 1
  store i16 2, i16 addrspace(3)* @h, align 2
  %t = getelementptr [6 x i8], [6 x i8] addrspace(3)* @text, i32 0, i32 %i
  store i8 0, i8 addrspace(3)* %t, align 1
  %r = getelementptr [4 x i32], [4 x i32] addrspace(3)* @ro, i32 0, i32 %i
  %v = load i32, i32 addrspace(3)* %r, align 4
  %n = getelementptr [2 x i32], [2 x i32] addrspace(3)* @init, i32 0, i32 %i
  store i32 %v, i32 addrspace(3)* %n, align 4
  %z = getelementptr [2 x i32], [2 x i32] addrspace(3)* @zero, i32 0, i32 %i
  store i32 %v, i32 addrspace(3)* %z, align 4
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
