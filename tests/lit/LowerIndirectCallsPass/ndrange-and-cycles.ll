; The ndrange built-ins become the default record and the stores of their
; sizes (highest element first, 64-bit sizes truncated); a dispatch that
; calls a function calling it back gets a clone for that caller.
; RUN: %pxopt -passes=lower-indirect-calls -S %s | FileCheck %s

target datalayout = "e-p:64:64:64:32-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:64:64-f16:16:16-f32:32:32-f64:64:64-n8:16:32:64"
target triple = "zyt64"

%struct.ndrange_t = type { [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], i32, i32 }

@taken = global i8* bitcast (void (void (i32)*, i32)* @walk to i8*)

declare void @_Z10ndrange_1Dm(%struct.ndrange_t* sret(%struct.ndrange_t), i64)
declare void @_Z10ndrange_2DPKmS0_(%struct.ndrange_t* sret(%struct.ndrange_t), i64*, i64*)
declare void @_Z10ndrange_3DPKmS0_S0_(%struct.ndrange_t* sret(%struct.ndrange_t), i64*, i64*, i64*)

; CHECK-LABEL: define void @ranges(
; CHECK: store %struct.ndrange_t { [3 x i32] [i32 1, i32 1, i32 1], [3 x i32] [i32 1, i32 1, i32 1], [3 x i32] zeroinitializer, [3 x i32] [i32 1, i32 1, i32 1], [3 x i32] [i32 1, i32 1, i32 1], [3 x i32] zeroinitializer, [3 x i32] [i32 1, i32 1, i32 1], [3 x i32] [i32 1, i32 1, i32 1], i32 0, i32 0 }, %struct.ndrange_t* %one
; CHECK-NEXT: [[F0:%.*]] = getelementptr %struct.ndrange_t, %struct.ndrange_t* %one, i32 0, i32 0, i32 0
; CHECK-NEXT: [[N:%.*]] = trunc i64 %n to i32
; CHECK-NEXT: store i32 [[N]], i32* [[F0]]
; Two sizes: the local size into fields 1 and 3, then the global size.
; CHECK-NEXT: store %struct.ndrange_t {{.*}}, %struct.ndrange_t* %two
; CHECK-NEXT: [[L:%.*]] = getelementptr %struct.ndrange_t, %struct.ndrange_t* %two, i32 0, i32 1, i32 0
; CHECK-NEXT: [[A:%.*]] = getelementptr i64, i64* %lws, i32 1
; CHECK-NEXT: [[V:%.*]] = load i64, i64* [[A]]
; CHECK-NEXT: [[T:%.*]] = trunc i64 [[V]] to i32
; CHECK-NEXT: [[D:%.*]] = getelementptr i32, i32* [[L]], i32 1
; CHECK-NEXT: store i32 [[T]], i32* [[D]]
; CHECK-NEXT: getelementptr i64, i64* %lws, i32 0
; CHECK: getelementptr %struct.ndrange_t, %struct.ndrange_t* %two, i32 0, i32 3, i32 0
; CHECK: getelementptr %struct.ndrange_t, %struct.ndrange_t* %two, i32 0, i32 0, i32 0
; CHECK-NOT: ndrange_2D
; Three sizes: the offset into field 2, the local size into 1 and 3, the
; global size into 0.
; CHECK: store %struct.ndrange_t {{.*}}, %struct.ndrange_t* %three
; CHECK-NEXT: getelementptr %struct.ndrange_t, %struct.ndrange_t* %three, i32 0, i32 2, i32 0
; CHECK-COUNT-3: getelementptr i64, i64* %off
; CHECK: getelementptr %struct.ndrange_t, %struct.ndrange_t* %three, i32 0, i32 1, i32 0
; CHECK-COUNT-3: getelementptr i64, i64* %lws
; CHECK: getelementptr %struct.ndrange_t, %struct.ndrange_t* %three, i32 0, i32 3, i32 0
; CHECK-COUNT-3: getelementptr i64, i64* %lws
; CHECK: getelementptr %struct.ndrange_t, %struct.ndrange_t* %three, i32 0, i32 0, i32 0
; CHECK-COUNT-3: getelementptr i64, i64* %gws
; CHECK-NOT: ndrange_3D
; CHECK: ret void
define void @ranges(i64 %n, i64* %gws, i64* %lws, i64* %off) {
  %one = alloca %struct.ndrange_t
  %two = alloca %struct.ndrange_t
  %three = alloca %struct.ndrange_t
  call void @_Z10ndrange_1Dm(%struct.ndrange_t* sret(%struct.ndrange_t) %one, i64 %n)
  call void @_Z10ndrange_2DPKmS0_(%struct.ndrange_t* sret(%struct.ndrange_t) %two, i64* %gws, i64* %lws)
  call void @_Z10ndrange_3DPKmS0_S0_(%struct.ndrange_t* sret(%struct.ndrange_t) %three, i64* %off, i64* %gws, i64* %lws)
  ret void
}

; @walk calls through a pointer of its own type: the dispatch calls @walk,
; so @walk gets a clone of the dispatch without the call back.
; CHECK-LABEL: define void @walk(
; CHECK: call void @"VEM::IndirectCallDispatch_clone"(i64 %indirect_selector, void (i32)* %next, i32 %depth)
define void @walk(void (i32)* %next, i32 %depth) {
  %f = bitcast void (i32)* %next to void (void (i32)*, i32)*
  call void %f(void (i32)* %next, i32 %depth)
  ret void
}

; CHECK-LABEL: define private void @"VEM::IndirectCallDispatch"(
; CHECK: call void @walk(
; CHECK-LABEL: define private void @"VEM::IndirectCallDispatch_clone"(
; CHECK: walk:
; CHECK-NEXT: unreachable
; CHECK-NOT: call void @walk

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
