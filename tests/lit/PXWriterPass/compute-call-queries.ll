; The work-item queries the built-in bodies leave. A constant dimension
; makes the call another name of its work-item value (no instruction);
; a variable one switches over the three values. Dimensions past the last
; read OpenCL's defined values: offsets 0, sizes and group counts 1. The
; group count of a 64-bit call clears the high word first. Work-item
; values 0-44 are input registers of bank 1, value n at register n / 4,
; component n % 4.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "queries"
; CHECK: insts
;   Offset y (value 17) is stored straight from its input register.
; CHECK: st.g {{.*}} 2:4.yyyy(t5 b1), 15:0x0
;   A variable dimension: one case per dimension, the default gives 0.
; CHECK-NEXT: switch 2:2.xxxx(t4)
; CHECK-NEXT: case 15:0x0.xxxx(t5)
; CHECK-NEXT: mov [[V:0:[0-9]+]].x(t5), 2:4.xxxx(t5 b1)
; CHECK-NEXT: endcase
; CHECK-NEXT: case 15:0x1.xxxx(t5)
; CHECK-NEXT: mov [[V]].x(t5), 2:4.yyyy(t5 b1)
; CHECK-NEXT: endcase
; CHECK-NEXT: case 15:0x2.xxxx(t5)
; CHECK-NEXT: mov [[V]].x(t5), 2:4.zzzz(t5 b1)
; CHECK-NEXT: endcase
; CHECK-NEXT: default
; CHECK-NEXT: mov [[V]].x(t5), 15:0x0.xxxx(t5)
; CHECK-NEXT: endcase
; CHECK-NEXT: endswitch
; CHECK-NEXT: st.g {{.*}} [[V]].xxxx(t5), 15:0x0
;   get_global_offset(100) is 0, get_global_size(3) is 1.
; CHECK-NEXT: st.g{{.*}}, 15:0x3.xxxx(t5), 15:0x0.xxxx(t5), 15:0x0
; CHECK-NEXT: st.g{{.*}}, 15:0x3.xxxx(t5), 15:0x1.xxxx(t5), 15:0x0
;   Enqueued local size z (value 6).
; CHECK-NEXT: st.g {{.*}} 2:1.zzzz(t5 b1), 15:0x0
;   Group count z (value 12) into a 64-bit result, then dimension 5.
; CHECK-NEXT: mov [[G:0:[0-9]+]].y^0x2(t5), 15:0x0.xxxx(t5)
; CHECK-NEXT: mov [[G]].x(t5), 2:3.xxxx(t5 b1)
; CHECK-NEXT: st.g
; CHECK-NEXT: mov [[H:0:[0-9]+]].y^0x2(t5), 15:0x0.xxxx(t5)
; CHECK-NEXT: mov [[H]].x(t5), 15:0x1.xxxx(t5)
; CHECK-NEXT: st.g
;   The work dimension (value 0).
; CHECK-NEXT: mov{{.*}}, 2:0.xxxx(t5 b1)
; CHECK-NEXT: st.g
; CHECK-NEXT: ret
declare i32 @"::VEM:GetGlobalOffset"(i32) readnone
declare i32 @"::VEM:GetGlobalSize"(i32) readnone
declare i32 @"::VEM:GetEnqueuedLocalSize"(i32) readnone
declare i64 @"::VEM:GetNumGroups"(i32) readnone
declare i32 @"::VEM:GetWorkDim"() readnone
define spir_kernel void @queries(i32 addrspace(1)* %out, i64 addrspace(1)* %wide, i32 %d) {
entry:
  %off1 = call i32 @"::VEM:GetGlobalOffset"(i32 1)
  store volatile i32 %off1, i32 addrspace(1)* %out
  %offv = call i32 @"::VEM:GetGlobalOffset"(i32 %d)
  store volatile i32 %offv, i32 addrspace(1)* %out
  %off9 = call i32 @"::VEM:GetGlobalOffset"(i32 100)
  store volatile i32 %off9, i32 addrspace(1)* %out
  %size9 = call i32 @"::VEM:GetGlobalSize"(i32 3)
  store volatile i32 %size9, i32 addrspace(1)* %out
  %ls = call i32 @"::VEM:GetEnqueuedLocalSize"(i32 2)
  store volatile i32 %ls, i32 addrspace(1)* %out
  %ng = call i64 @"::VEM:GetNumGroups"(i32 2)
  store volatile i64 %ng, i64 addrspace(1)* %wide
  %ng9 = call i64 @"::VEM:GetNumGroups"(i32 5)
  store volatile i64 %ng9, i64 addrspace(1)* %wide
  %dim = call i32 @"::VEM:GetWorkDim"()
  store volatile i32 %dim, i32 addrspace(1)* %out
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
