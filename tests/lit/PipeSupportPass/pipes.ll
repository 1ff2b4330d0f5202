; Pipe built-ins get per-call declarations whose generic packet pointers
; take the address space of the object passed; work-group reservations get
; the group's reservation state as two trailing arguments.
; RUN: %pxopt -passes=pipe-support -S %s | FileCheck %s
; Two runs give the same text.
; RUN: %pxopt -passes=pipe-support -S %s > %t.1
; RUN: %pxopt -passes=pipe-support -S %s > %t.2
; RUN: cmp %t.1 %t.2
target triple = "zyt64"

%opencl.pipe_wo_t = type opaque
%opencl.pipe_ro_t = type opaque
%opencl.reserve_id_t = type opaque

; CHECK-DAG: %opencl.pipe_wo_t = type { i64, i32, i32, i32, i32, i32 }
; CHECK-DAG: %opencl.pipe_ro_t = type { i64, i32, i32, i32, i32, i32 }
; CHECK-DAG: @"::VEM::LOCAL::WG_RESERVE" = internal addrspace(3) global [2 x i32] undef
; CHECK-DAG: @"::VEM::WG_RESERVE_INDEX" = internal global i32 0

@shared = addrspace(3) global i32 0

; A private packet: the declaration takes a private pointer and the call the
; variable itself; a second call of the same types shares the declaration.
; CHECK-LABEL: define spir_kernel void @write_private(
; CHECK:         %{{.*}} = call spir_func i32 @[[WP:__write_pipe_2\.[0-9]+]](%opencl.pipe_wo_t addrspace(1)* %p, i32* %v, i32 4, i32 4)
; CHECK-NEXT:    %{{.*}} = call spir_func i32 @[[WP]](%opencl.pipe_wo_t addrspace(1)* %p, i32* %v, i32 4, i32 4)
define spir_kernel void @write_private(%opencl.pipe_wo_t addrspace(1)* %p) {
  %v = alloca i32
  %g = addrspacecast i32* %v to i8 addrspace(4)*
  %r1 = call spir_func i32 @__write_pipe_2(%opencl.pipe_wo_t addrspace(1)* %p, i8 addrspace(4)* %g, i32 4, i32 4)
  %r2 = call spir_func i32 @__write_pipe_2(%opencl.pipe_wo_t addrspace(1)* %p, i8 addrspace(4)* %g, i32 4, i32 4)
  ret void
}

; Packets in global and local memory: one declaration per address space.
; A packet pointer chosen between two objects keeps its generic type, and
; the calls after it are still rewritten.
; CHECK-LABEL: define spir_kernel void @read_spaces(
; CHECK:         call spir_func i32 @[[RG:__read_pipe_2\.[0-9]+]](%opencl.pipe_ro_t addrspace(1)* %p, i32 addrspace(1)* %out, i32 4, i32 4)
; CHECK-NEXT:    call spir_func i32 @[[RL:__read_pipe_2\.[0-9]+]](%opencl.pipe_ro_t addrspace(1)* %p, i32 addrspace(3)* @shared, i32 4, i32 4)
; CHECK-NEXT:    call spir_func i32 @[[RS:__read_pipe_2\.[0-9]+]](%opencl.pipe_ro_t addrspace(1)* %p, i8 addrspace(4)* %either, i32 4, i32 4)
; CHECK-NEXT:    call spir_func i32 @[[RG]](%opencl.pipe_ro_t addrspace(1)* %p, i32 addrspace(1)* %out, i32 4, i32 4)
define spir_kernel void @read_spaces(%opencl.pipe_ro_t addrspace(1)* %p, i32 addrspace(1)* %out, i1 %c) {
  %gg = addrspacecast i32 addrspace(1)* %out to i8 addrspace(4)*
  %gl = addrspacecast i32 addrspace(3)* @shared to i8 addrspace(4)*
  %either = select i1 %c, i8 addrspace(4)* %gg, i8 addrspace(4)* %gl
  %a = call spir_func i32 @__read_pipe_2(%opencl.pipe_ro_t addrspace(1)* %p, i8 addrspace(4)* %gg, i32 4, i32 4)
  %b = call spir_func i32 @__read_pipe_2(%opencl.pipe_ro_t addrspace(1)* %p, i8 addrspace(4)* %gl, i32 4, i32 4)
  %s = call spir_func i32 @__read_pipe_2(%opencl.pipe_ro_t addrspace(1)* %p, i8 addrspace(4)* %either, i32 4, i32 4)
  %d = call spir_func i32 @__read_pipe_2(%opencl.pipe_ro_t addrspace(1)* %p, i8 addrspace(4)* %gg, i32 4, i32 4)
  ret void
}

; CHECK-LABEL: define spir_kernel void @group_reserve(
; CHECK:         call spir_func %opencl.reserve_id_t* @{{__work_group_reserve_read_pipe\.?[0-9]*}}(%opencl.pipe_ro_t addrspace(1)* %p, i32 %n, i32 4, i32 4, [2 x i32] addrspace(3)* @"::VEM::LOCAL::WG_RESERVE", i32* @"::VEM::WG_RESERVE_INDEX")
define spir_kernel void @group_reserve(%opencl.pipe_ro_t addrspace(1)* %p, i32 %n) {
  %id = call spir_func %opencl.reserve_id_t* @__work_group_reserve_read_pipe(%opencl.pipe_ro_t addrspace(1)* %p, i32 %n, i32 4, i32 4)
  ret void
}

; The old declarations are gone; the new ones keep the calling convention.
; CHECK-NOT: declare {{.*}} @__write_pipe_2(
; CHECK-NOT: declare {{.*}} @__read_pipe_2(
; CHECK-DAG: declare spir_func i32 @[[WP]](%opencl.pipe_wo_t addrspace(1)*, i32*, i32, i32)
; CHECK-DAG: declare spir_func i32 @[[RL]](%opencl.pipe_ro_t addrspace(1)*, i32 addrspace(3)*, i32, i32)
declare spir_func i32 @__write_pipe_2(%opencl.pipe_wo_t addrspace(1)*, i8 addrspace(4)*, i32, i32)
declare spir_func i32 @__read_pipe_2(%opencl.pipe_ro_t addrspace(1)*, i8 addrspace(4)*, i32, i32)
declare spir_func %opencl.reserve_id_t* @__work_group_reserve_read_pipe(%opencl.pipe_ro_t addrspace(1)*, i32, i32, i32)
