; The pipe bodies: the packet copy's size, alignments and unit type, the
; remainder taken by integer division, the compare-exchange loops on the
; counts and the other side's index, and the group reservations' calls.
; RUN: %pxopt -passes=builtins-writer -S %s | FileCheck %s
target triple = "zyt64"

%opencl.pipe_wo_t = type { i64, i32, i32, i32, i32, i32 }
%opencl.pipe_ro_t = type { i64, i32, i32, i32, i32, i32 }

; A 16-byte vector packet, read: copied in <4 x i32> units aligned 16, from
; the slot of (reserved index urem capacity).
; CHECK-LABEL: define private i32 @__read_pipe_2(%opencl.pipe_ro_t addrspace(1)* %Pipe, <4 x float>* %ElementAddress
; CHECK: %ret = alloca i32
; CHECK: %reservedIndex = alloca i32
; CHECK: %PipeAddress = inttoptr i64 {{%.*}} to i8 addrspace(1)*
; CHECK: %packets = sub i32 %capacity, %freeSlots
; CHECK: cmpxchg i32 addrspace(1)* {{%.*}}, i32 %freeSlots, i32 {{%.*}} acq_rel monotonic
; CHECK: atomicrmw add i32 addrspace(1)* {{%.*}}, i32 1 monotonic
; CHECK: %slot = urem i32 {{%.*}}, %capacity
; CHECK: call void @llvm.memcpy.p0v4i32.p1v4i32.i32(<4 x i32>* align 16 {{%.*}}, <4 x i32> addrspace(1)* align 16 {{%.*}}, i32 16, i1 false)
; CHECK: store i32 0, i32* %ret
; CHECK: %reducedIndex = urem i32 %index, %capacity
; CHECK: cmpxchg i32 addrspace(1)* {{%.*}}, i32 %index, i32 %reducedIndex monotonic monotonic
; CHECK-NOT: fdiv
; CHECK: {{^}}}

; A 12-byte structure packet, written in the six-argument form: i32 units
; aligned 4; the reservation is checked first.
; CHECK-LABEL: define private i32 @__write_pipe_4(
; CHECK: icmp ne i32 %ReservationVal, -1
; CHECK: call void @llvm.memcpy.p1i32.p4i32.i32(i32 addrspace(1)* align 4 {{%.*}}, i32 addrspace(4)* align 4 {{%.*}}, i32 12, i1 false)

; CHECK-LABEL: define private i32 @__sub_group_reserve_write_pipe(
; CHECK: call i32 @"::VEM::GetInstanceNum"()
; CHECK: call i32 @"::VEM::subgroupBroadcast"(i32 {{%.*}}, i32 0)

; CHECK-LABEL: define private i32 @__work_group_reserve_read_pipe(
; CHECK-COUNT-3: call i32 @llvm.zyt.ugetlocalid(i32
; CHECK: call void @_Z7barrierj(i32 1)
; CHECK: select i1 {{%.*}}, i32 1, i32 0

; CHECK-LABEL: define private void @__commit_read_pipe(
; CHECK-NEXT: entry:
; CHECK-NEXT: ret void

define spir_kernel void @k(%opencl.pipe_ro_t addrspace(1)* %r, %opencl.pipe_wo_t addrspace(1)* %w,
                           <4 x float>* %v, { i32, i32, i32 } addrspace(4)* %s,
                           [2 x i32] addrspace(3)* %local, i32* %sel) {
  %a = call i32 @__read_pipe_2(%opencl.pipe_ro_t addrspace(1)* %r, <4 x float>* %v, i32 16, i32 16)
  %b = call i32 @__write_pipe_4(%opencl.pipe_wo_t addrspace(1)* %w, i32 %a, i32 0, { i32, i32, i32 } addrspace(4)* %s, i32 12, i32 4)
  %c = call i32 @__sub_group_reserve_write_pipe(%opencl.pipe_wo_t addrspace(1)* %w, i32 2, i32 4, i32 4)
  %d = call i32 @__work_group_reserve_read_pipe(%opencl.pipe_ro_t addrspace(1)* %r, i32 2, i32 4, i32 4, [2 x i32] addrspace(3)* %local, i32* %sel)
  call void @__commit_read_pipe(%opencl.pipe_ro_t addrspace(1)* %r, i32 %d, i32 4, i32 4)
  ret void
}

declare i32 @__read_pipe_2(%opencl.pipe_ro_t addrspace(1)*, <4 x float>*, i32, i32)
declare i32 @__write_pipe_4(%opencl.pipe_wo_t addrspace(1)*, i32, i32, { i32, i32, i32 } addrspace(4)*, i32, i32)
declare i32 @__sub_group_reserve_write_pipe(%opencl.pipe_wo_t addrspace(1)*, i32, i32, i32)
declare i32 @__work_group_reserve_read_pipe(%opencl.pipe_ro_t addrspace(1)*, i32, i32, i32, [2 x i32] addrspace(3)*, i32*)
declare void @__commit_read_pipe(%opencl.pipe_ro_t addrspace(1)*, i32, i32, i32)

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
