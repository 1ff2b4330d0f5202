; The OpenCL calls the compute translator leaves: barrier, the actual local
; size (bound for a constant dimension, 1 past the last, a switch for a
; variable one), the enqueue support values (a 64-bit address takes its
; low and high slots), the high and low words, mutexes, the work-group
; constants of an enqueued kernel not yet compiled (word index x 20 + m -
; 1 of the constants array), atomic_work_item_fence, the target's
; functions and the queue.
; RUN: not %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "enqueue"
; CHECK: label
;   barrier(CLK_LOCAL_MEM_FENCE) of a group of unknown size.
; CHECK-NEXT: if 2:5.xxxx(t5 b1)
; CHECK-NEXT: barrier.cnt
; CHECK-NEXT: else
; CHECK-NEXT: barrier
; CHECK-NEXT: endif
; CHECK-NEXT: and{{.*}}, 15:0x1.xxxx(t4), 15:0x2.xxxx(t5)
; CHECK-NEXT: if
; CHECK-NEXT: fence
; CHECK-NEXT: endif
;   The local size y: the call is another name of value 5.
; CHECK-NEXT: st.g {{.*}} 2:1.yyyy(t5 b1), 15:0x0
; CHECK-NEXT: switch 2:2.xxxx(t4)
; CHECK-NEXT: case 15:0x0.xxxx(t5)
; CHECK-NEXT: mov [[S:0:[0-9]+]].x(t5), 2:1.xxxx(t5 b1)
; CHECK-NEXT: endcase
; CHECK-NEXT: case 15:0x1.xxxx(t5)
; CHECK-NEXT: mov [[S]].x(t5), 2:1.yyyy(t5 b1)
; CHECK-NEXT: endcase
; CHECK-NEXT: case 15:0x2.xxxx(t5)
; CHECK-NEXT: mov [[S]].x(t5), 2:1.zzzz(t5 b1)
; CHECK-NEXT: endcase
; CHECK-NEXT: default
; CHECK-NEXT: mov [[S]].x(t5), 15:0x1.xxxx(t5)
; CHECK-NEXT: endcase
; CHECK-NEXT: endswitch
; CHECK-NEXT: st.g {{.*}} [[S]].xxxx(t5), 15:0x0
; CHECK-NEXT: st.g{{.*}}, 15:0x3.xxxx(t5), 15:0x1.xxxx(t5), 15:0x0
;   Control-stream base, 32 bits: value 31 only; the event address, 64
;   bits: values 29 and 28.
; CHECK-NEXT: mov{{.*}}, 2:7.wwww(t5 b1)
; CHECK-NEXT: st.g
; CHECK-NEXT: mov [[EV:0:[0-9]+]].x(t4), 2:7.yyyy(t5 b1)
; CHECK-NEXT: mov [[EV]].y^0x2(t4), 2:7.xxxx(t5 b1)
; CHECK-NEXT: st.g
;   The high word of one word is 0; of two, the second.
; CHECK-NEXT: mov{{.*}}, 15:0x0.xxxx(t5)
; CHECK-NEXT: st.g
; CHECK-NEXT: mov{{.*}}, [[L:2:3]].yyyy(t4)
; CHECK-NEXT: st.g
; CHECK-NEXT: mov{{.*}}, [[L]].xxxx(t4)
; CHECK-NEXT: st.g
; CHECK-NEXT: mutex.lock 15:0x3.xxxx(t5)
; CHECK-NEXT: mutex.rel 15:0x3.xxxx(t5)
; CHECK-NEXT: mov{{.*}}, 2:6.wwww(t5 b1)
; CHECK-NEXT: st.g
; CHECK-NEXT: sub [[Q:0:[0-9]+]].x(t5), 15:0x1.xxxx(t4), 15:0x1.xxxx(t5)
; CHECK-NEXT: mad [[Q]].x(t5), 15:0x2.xxxx(t4), 15:0x14.xxxx(t5), [[Q]].xxxx(t5)
; CHECK-NEXT: st.g
;   Order 2 and scope 2; local and global memory.
; CHECK-NEXT: fence flags 0x300840/0x0
; CHECK-NEXT: dp4a.u8{{.*}}, [[D:2:2]].xxxx(t4), [[D]].xxxx(t4), [[D]].xxxx(t4)
; CHECK-NEXT: st.g
; CHECK-NEXT: mov{{.*}}, 7:7.xxxx(t5)
; CHECK-NEXT: st.g
; CHECK-NEXT: mov{{.*}}, 7:21.xxxx(t5)
; CHECK-NEXT: st.g
; CHECK-NEXT: swap.x [[SW:0:[0-9]+]].x(t4), [[D]].xxxx(t4)
; CHECK-NEXT: mov{{.*}}, [[SW]].xxxx(t4)
; CHECK-NEXT: st.g
; CHECK-NEXT: mov{{.*}}, 15:0x0.xxxx(t4)
; CHECK-NEXT: ret

;   Wrong names and types of the target's functions leave the kernel
;   without a record.
; CHECK-LABEL: record 1 empty
; CHECK-LABEL: record 2 empty
; CHECK-LABEL: record 3 empty

declare void @_Z7barrierj(i32)
declare i32 @"::VEM:GetActualLocalSize"(i32) readnone
declare i32 @"::VEM:GetCtrlStreamBase"()
declare i64 @"::VEM:GetEventUpdateAddress"()
declare i32 @"::VEM:GetHighPart"(i32)
declare i32 @"::VEM:GetHighPart.64"(i64)
declare i32 @"::VEM:GetLowPart"(i64)
declare void @"::VEM:MutexLock"(i32)
declare void @"::VEM:MutexRelease"(i32)
declare i32 @"::VEM:GetMaxNumChildKernels"()
declare i32 @"::VEM:GetDSUDataOffset"()
declare i32 @"::VEM:GetChildSharedSize"(i32)
declare i32 @"::VEM:GetWGConstSharedOffset"(i32, i32)
declare void @_Z22atomic_work_item_fencejii(i32, i32, i32)
declare i32 @__builtin_VEM_DOTU8(i32, i32, i32)
declare i32 @__builtin_VEM_get_cluster_id()
declare i32 @__builtin_VEM_get_unit_id()
declare i32 @__builtin_VEM_swapx(i32)
declare <2 x i32> @__builtin_VEM_bit_interleave(<2 x i32>, <2 x i32>)
declare i8* @get_default_queue()
define spir_kernel void @enqueue(i32 addrspace(1)* %out, i64 addrspace(1)* %w, i32 %d, i64 %l) {
entry:
  call void @_Z7barrierj(i32 1)
  %s1 = call i32 @"::VEM:GetActualLocalSize"(i32 1)
  store volatile i32 %s1, i32 addrspace(1)* %out
  %sv = call i32 @"::VEM:GetActualLocalSize"(i32 %d)
  store volatile i32 %sv, i32 addrspace(1)* %out
  %s9 = call i32 @"::VEM:GetActualLocalSize"(i32 9)
  store volatile i32 %s9, i32 addrspace(1)* %out
  %cb = call i32 @"::VEM:GetCtrlStreamBase"()
  store volatile i32 %cb, i32 addrspace(1)* %out
  %ev = call i64 @"::VEM:GetEventUpdateAddress"()
  store volatile i64 %ev, i64 addrspace(1)* %w
  %h1 = call i32 @"::VEM:GetHighPart"(i32 %d)
  store volatile i32 %h1, i32 addrspace(1)* %out
  %h2 = call i32 @"::VEM:GetHighPart.64"(i64 %l)
  store volatile i32 %h2, i32 addrspace(1)* %out
  %lo = call i32 @"::VEM:GetLowPart"(i64 %l)
  store volatile i32 %lo, i32 addrspace(1)* %out
  call void @"::VEM:MutexLock"(i32 3)
  call void @"::VEM:MutexRelease"(i32 3)
  %mc = call i32 @"::VEM:GetMaxNumChildKernels"()
  store volatile i32 %mc, i32 addrspace(1)* %out
  %wg = call i32 @"::VEM:GetWGConstSharedOffset"(i32 2, i32 1)
  store volatile i32 %wg, i32 addrspace(1)* %out
  call void @_Z22atomic_work_item_fencejii(i32 3, i32 2, i32 2)
  %dot = call i32 @__builtin_VEM_DOTU8(i32 %d, i32 %d, i32 %d)
  store volatile i32 %dot, i32 addrspace(1)* %out
  %cl = call i32 @__builtin_VEM_get_cluster_id()
  store volatile i32 %cl, i32 addrspace(1)* %out
  %un = call i32 @__builtin_VEM_get_unit_id()
  store volatile i32 %un, i32 addrspace(1)* %out
  %sw = call i32 @__builtin_VEM_swapx(i32 %d)
  store volatile i32 %sw, i32 addrspace(1)* %out
  %q = call i8* @get_default_queue()
  ret void
}
declare i32 @__builtin_VEM_swapz(i32)
declare i32 @__builtin_VEM_swapxy(i32)
define spir_kernel void @rejectSwapXY(i32 addrspace(1)* %out, i32 %d) {
  %s = call i32 @__builtin_VEM_swapxy(i32 %d)
  store i32 %s, i32 addrspace(1)* %out
  ret void
}
define spir_kernel void @rejectSwapZ(i32 addrspace(1)* %out, i32 %d) {
  %s = call i32 @__builtin_VEM_swapz(i32 %d)
  store i32 %s, i32 addrspace(1)* %out
  ret void
}
declare i64 @__builtin_VEM_bit_interleave.mixed(i32, i32)
define spir_kernel void @rejectTypes(i64 addrspace(1)* %out, i32 %d) {
  %s = call i64 @__builtin_VEM_bit_interleave.mixed(i32 %d, i32 %d)
  store i64 %s, i64 addrspace(1)* %out
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
