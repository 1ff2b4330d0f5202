; Word loads of one base in one block become burst loads of word arrays.
; RUN: %pxopt -passes=mem-opt -S %s | FileCheck %s
target triple = "zyt64"

@cbuf = internal addrspace(2) constant [4 x i32] [i32 1, i32 2, i32 3, i32 4]

; Words 0 to 3: one burst before the first load, a bitcast for the float.
; CHECK-LABEL: define void @words_0_to_3(
; CHECK-NEXT:    %castBurst = bitcast i32 addrspace(1)* %p to [4 x i32] addrspace(1)*
; CHECK-NEXT:    %burstLoad = load [4 x i32], [4 x i32] addrspace(1)* %castBurst, align 16, !tag [[TAG:![0-9]+]]
; CHECK:         [[W0:%.*]] = extractvalue [4 x i32] %burstLoad, 0
; CHECK:         [[W1:%.*]] = extractvalue [4 x i32] %burstLoad, 1
; CHECK-NEXT:    [[F1:%.*]] = bitcast i32 [[W1]] to float
; CHECK:         [[W2:%.*]] = extractvalue [4 x i32] %burstLoad, 2
; CHECK:         [[W3:%.*]] = extractvalue [4 x i32] %burstLoad, 3
; CHECK-NOT:     load
; CHECK:         call void @use4(i32 [[W0]], float [[F1]], i32 [[W2]], i32 [[W3]])
define void @words_0_to_3(i32 addrspace(1)* %p) {
  %v0 = load i32, i32 addrspace(1)* %p, align 16, !tag !0
  %q1 = getelementptr i32, i32 addrspace(1)* %p, i64 1
  %f1 = bitcast i32 addrspace(1)* %q1 to float addrspace(1)*
  %v1 = load float, float addrspace(1)* %f1, align 4
  %q2 = getelementptr i32, i32 addrspace(1)* %p, i64 2
  %v2 = load i32, i32 addrspace(1)* %q2, align 4
  %q3 = getelementptr i32, i32 addrspace(1)* %p, i64 3
  %v3 = load i32, i32 addrspace(1)* %q3, align 4
  call void @use4(i32 %v0, float %v1, i32 %v2, i32 %v3)
  ret void
}

; Offsets 0 and 2 leave one hole; 0 and 9 leave eight, too many. The burst
; starts at the lowest offset, wherever its load stands.
; CHECK-LABEL: define void @holes(
; CHECK:         %offsetBurst = getelementptr i32, i32 addrspace(1)* %p, i32 4
; CHECK-NEXT:    %castBurst = bitcast i32 addrspace(1)* %offsetBurst to [3 x i32] addrspace(1)*
; CHECK-NEXT:    %burstLoad = load [3 x i32]
; CHECK:         extractvalue [3 x i32] %burstLoad, 2
; CHECK:         extractvalue [3 x i32] %burstLoad, 0
; CHECK:         load i32, i32 addrspace(1)* %q0
; CHECK:         load i32, i32 addrspace(1)* %q9
define void @holes(i32 addrspace(1)* %p, i32 addrspace(1)* %r) {
  %q6 = getelementptr i32, i32 addrspace(1)* %p, i64 6
  %a = load i32, i32 addrspace(1)* %q6, align 4
  %q4 = getelementptr i32, i32 addrspace(1)* %p, i64 4
  %b = load i32, i32 addrspace(1)* %q4, align 4
  %q0 = getelementptr i32, i32 addrspace(1)* %r, i64 0
  %c = load i32, i32 addrspace(1)* %q0, align 4
  %q9 = getelementptr i32, i32 addrspace(1)* %r, i64 9
  %d = load i32, i32 addrspace(1)* %q9, align 4
  call void @use4(i32 %a, float 0.0, i32 %b, i32 %c)
  call void @use4(i32 %d, float 0.0, i32 0, i32 0)
  ret void
}

; Twenty words: 16 and 4 in global memory, 4 at a time in local memory.
; CHECK-LABEL: define void @twenty_global(
; CHECK:         load [16 x i32]
; CHECK:         load [4 x i32]
; CHECK-NOT:     load i32
; CHECK-LABEL: define void @twenty_local(
; CHECK-COUNT-5: load [4 x i32], [4 x i32] addrspace(3)*
; CHECK-NOT:     load i32
define void @twenty_global(i32 addrspace(1)* %p) {
  %q0 = getelementptr i32, i32 addrspace(1)* %p, i64 0
  %v0 = load i32, i32 addrspace(1)* %q0, align 4
  %q1 = getelementptr i32, i32 addrspace(1)* %p, i64 1
  %v1 = load i32, i32 addrspace(1)* %q1, align 4
  %q2 = getelementptr i32, i32 addrspace(1)* %p, i64 2
  %v2 = load i32, i32 addrspace(1)* %q2, align 4
  %q3 = getelementptr i32, i32 addrspace(1)* %p, i64 3
  %v3 = load i32, i32 addrspace(1)* %q3, align 4
  %q4 = getelementptr i32, i32 addrspace(1)* %p, i64 4
  %v4 = load i32, i32 addrspace(1)* %q4, align 4
  %q5 = getelementptr i32, i32 addrspace(1)* %p, i64 5
  %v5 = load i32, i32 addrspace(1)* %q5, align 4
  %q6 = getelementptr i32, i32 addrspace(1)* %p, i64 6
  %v6 = load i32, i32 addrspace(1)* %q6, align 4
  %q7 = getelementptr i32, i32 addrspace(1)* %p, i64 7
  %v7 = load i32, i32 addrspace(1)* %q7, align 4
  %q8 = getelementptr i32, i32 addrspace(1)* %p, i64 8
  %v8 = load i32, i32 addrspace(1)* %q8, align 4
  %q9 = getelementptr i32, i32 addrspace(1)* %p, i64 9
  %v9 = load i32, i32 addrspace(1)* %q9, align 4
  %q10 = getelementptr i32, i32 addrspace(1)* %p, i64 10
  %v10 = load i32, i32 addrspace(1)* %q10, align 4
  %q11 = getelementptr i32, i32 addrspace(1)* %p, i64 11
  %v11 = load i32, i32 addrspace(1)* %q11, align 4
  %q12 = getelementptr i32, i32 addrspace(1)* %p, i64 12
  %v12 = load i32, i32 addrspace(1)* %q12, align 4
  %q13 = getelementptr i32, i32 addrspace(1)* %p, i64 13
  %v13 = load i32, i32 addrspace(1)* %q13, align 4
  %q14 = getelementptr i32, i32 addrspace(1)* %p, i64 14
  %v14 = load i32, i32 addrspace(1)* %q14, align 4
  %q15 = getelementptr i32, i32 addrspace(1)* %p, i64 15
  %v15 = load i32, i32 addrspace(1)* %q15, align 4
  %q16 = getelementptr i32, i32 addrspace(1)* %p, i64 16
  %v16 = load i32, i32 addrspace(1)* %q16, align 4
  %q17 = getelementptr i32, i32 addrspace(1)* %p, i64 17
  %v17 = load i32, i32 addrspace(1)* %q17, align 4
  %q18 = getelementptr i32, i32 addrspace(1)* %p, i64 18
  %v18 = load i32, i32 addrspace(1)* %q18, align 4
  %q19 = getelementptr i32, i32 addrspace(1)* %p, i64 19
  %v19 = load i32, i32 addrspace(1)* %q19, align 4
  %s0 = add i32 %v0, 0
  %s1 = add i32 %s0, %v1
  %s2 = add i32 %s1, %v2
  %s3 = add i32 %s2, %v3
  %s4 = add i32 %s3, %v4
  %s5 = add i32 %s4, %v5
  %s6 = add i32 %s5, %v6
  %s7 = add i32 %s6, %v7
  %s8 = add i32 %s7, %v8
  %s9 = add i32 %s8, %v9
  %s10 = add i32 %s9, %v10
  %s11 = add i32 %s10, %v11
  %s12 = add i32 %s11, %v12
  %s13 = add i32 %s12, %v13
  %s14 = add i32 %s13, %v14
  %s15 = add i32 %s14, %v15
  %s16 = add i32 %s15, %v16
  %s17 = add i32 %s16, %v17
  %s18 = add i32 %s17, %v18
  %s19 = add i32 %s18, %v19
  call void @use4(i32 %s19, float 0.0, i32 0, i32 0)
  ret void
}

define void @twenty_local(i32 addrspace(3)* %p) {
  %q0 = getelementptr i32, i32 addrspace(3)* %p, i64 0
  %v0 = load i32, i32 addrspace(3)* %q0, align 4
  %q1 = getelementptr i32, i32 addrspace(3)* %p, i64 1
  %v1 = load i32, i32 addrspace(3)* %q1, align 4
  %q2 = getelementptr i32, i32 addrspace(3)* %p, i64 2
  %v2 = load i32, i32 addrspace(3)* %q2, align 4
  %q3 = getelementptr i32, i32 addrspace(3)* %p, i64 3
  %v3 = load i32, i32 addrspace(3)* %q3, align 4
  %q4 = getelementptr i32, i32 addrspace(3)* %p, i64 4
  %v4 = load i32, i32 addrspace(3)* %q4, align 4
  %q5 = getelementptr i32, i32 addrspace(3)* %p, i64 5
  %v5 = load i32, i32 addrspace(3)* %q5, align 4
  %q6 = getelementptr i32, i32 addrspace(3)* %p, i64 6
  %v6 = load i32, i32 addrspace(3)* %q6, align 4
  %q7 = getelementptr i32, i32 addrspace(3)* %p, i64 7
  %v7 = load i32, i32 addrspace(3)* %q7, align 4
  %q8 = getelementptr i32, i32 addrspace(3)* %p, i64 8
  %v8 = load i32, i32 addrspace(3)* %q8, align 4
  %q9 = getelementptr i32, i32 addrspace(3)* %p, i64 9
  %v9 = load i32, i32 addrspace(3)* %q9, align 4
  %q10 = getelementptr i32, i32 addrspace(3)* %p, i64 10
  %v10 = load i32, i32 addrspace(3)* %q10, align 4
  %q11 = getelementptr i32, i32 addrspace(3)* %p, i64 11
  %v11 = load i32, i32 addrspace(3)* %q11, align 4
  %q12 = getelementptr i32, i32 addrspace(3)* %p, i64 12
  %v12 = load i32, i32 addrspace(3)* %q12, align 4
  %q13 = getelementptr i32, i32 addrspace(3)* %p, i64 13
  %v13 = load i32, i32 addrspace(3)* %q13, align 4
  %q14 = getelementptr i32, i32 addrspace(3)* %p, i64 14
  %v14 = load i32, i32 addrspace(3)* %q14, align 4
  %q15 = getelementptr i32, i32 addrspace(3)* %p, i64 15
  %v15 = load i32, i32 addrspace(3)* %q15, align 4
  %q16 = getelementptr i32, i32 addrspace(3)* %p, i64 16
  %v16 = load i32, i32 addrspace(3)* %q16, align 4
  %q17 = getelementptr i32, i32 addrspace(3)* %p, i64 17
  %v17 = load i32, i32 addrspace(3)* %q17, align 4
  %q18 = getelementptr i32, i32 addrspace(3)* %p, i64 18
  %v18 = load i32, i32 addrspace(3)* %q18, align 4
  %q19 = getelementptr i32, i32 addrspace(3)* %p, i64 19
  %v19 = load i32, i32 addrspace(3)* %q19, align 4
  %s0 = add i32 %v0, 0
  %s1 = add i32 %s0, %v1
  %s2 = add i32 %s1, %v2
  %s3 = add i32 %s2, %v3
  %s4 = add i32 %s3, %v4
  %s5 = add i32 %s4, %v5
  %s6 = add i32 %s5, %v6
  %s7 = add i32 %s6, %v7
  %s8 = add i32 %s7, %v8
  %s9 = add i32 %s8, %v9
  %s10 = add i32 %s9, %v10
  %s11 = add i32 %s10, %v11
  %s12 = add i32 %s11, %v12
  %s13 = add i32 %s12, %v13
  %s14 = add i32 %s13, %v14
  %s15 = add i32 %s14, %v15
  %s16 = add i32 %s15, %v16
  %s17 = add i32 %s16, %v17
  %s18 = add i32 %s17, %v18
  %s19 = add i32 %s18, %v19
  call void @use4(i32 %s19, float 0.0, i32 0, i32 0)
  ret void
}

; A second load of a word is the first one, through a cast when i32 meets
; float; loads without uses go.
; CHECK-LABEL: define void @repeated(
; CHECK-NEXT:    %castBurst = bitcast i32 addrspace(1)* %p to [2 x i32] addrspace(1)*
; CHECK-NEXT:    %burstLoad = load [2 x i32]
; CHECK-NEXT:    [[W0:%.*]] = extractvalue [2 x i32] %burstLoad, 0
; CHECK-NEXT:    [[W1:%.*]] = extractvalue [2 x i32] %burstLoad, 1
; CHECK-NEXT:    %MemOptPassCast = bitcast i32 [[W0]] to float
; CHECK-NEXT:    call void @use4(i32 [[W0]], float %MemOptPassCast, i32 [[W1]], i32 [[W0]])
define void @repeated(i32 addrspace(1)* %p) {
  %a = load i32, i32 addrspace(1)* %p, align 4
  %q1 = getelementptr i32, i32 addrspace(1)* %p, i64 1
  %b = load i32, i32 addrspace(1)* %q1, align 4
  %f = bitcast i32 addrspace(1)* %p to float addrspace(1)*
  %c = load float, float addrspace(1)* %f, align 4
  %dead = load i32, i32 addrspace(1)* %q1, align 4
  %d = load i32, i32 addrspace(1)* %p, align 4
  call void @use4(i32 %a, float %c, i32 %b, i32 %d)
  ret void
}

; A store between loads of one object splits them; atomic, volatile and
; narrowly aligned loads, and loads of private and generic memory, stay.
; CHECK-LABEL: define void @not_merged(
; CHECK-NOT:     burstLoad
; CHECK:         ret void
define void @not_merged(i32 addrspace(1)* %p, i32* %s, i32 addrspace(4)* %g) {
  %a = load i32, i32 addrspace(1)* %p, align 4
  %q1 = getelementptr i32, i32 addrspace(1)* %p, i64 1
  store i32 7, i32 addrspace(1)* %q1, align 4
  %b = load i32, i32 addrspace(1)* %q1, align 4
  %q2 = getelementptr i32, i32 addrspace(1)* %p, i64 2
  %c = load atomic i32, i32 addrspace(1)* %q2 monotonic, align 4
  %q3 = getelementptr i32, i32 addrspace(1)* %p, i64 3
  %d = load volatile i32, i32 addrspace(1)* %q3, align 4
  %q4 = getelementptr i32, i32 addrspace(1)* %p, i64 4
  %e = load i32, i32 addrspace(1)* %q4, align 2
  %s1 = getelementptr i32, i32* %s, i64 1
  %f = load i32, i32* %s, align 4
  %g0 = load i32, i32* %s1, align 4
  %g1 = getelementptr i32, i32 addrspace(4)* %g, i64 1
  %h = load i32, i32 addrspace(4)* %g, align 4
  %i = load i32, i32 addrspace(4)* %g1, align 4
  call void @use4(i32 %a, float 0.0, i32 %b, i32 %c)
  call void @use4(i32 %d, float 0.0, i32 %e, i32 %f)
  call void @use4(i32 %g0, float 0.0, i32 %h, i32 %i)
  ret void
}

; Constant memory: a constant global's words stay single loads, an
; argument's words merge.
; CHECK-LABEL: define void @constant_memory(
; CHECK:         load [2 x i32], [2 x i32] addrspace(2)*
; CHECK-NOT:     load [
; CHECK:         ret void
define void @constant_memory(i32 addrspace(2)* %k) {
  %k1 = getelementptr i32, i32 addrspace(2)* %k, i64 1
  %a = load i32, i32 addrspace(2)* %k, align 4
  %b = load i32, i32 addrspace(2)* %k1, align 4
  %g0 = getelementptr [4 x i32], [4 x i32] addrspace(2)* @cbuf, i64 0, i64 0
  %g1 = getelementptr [4 x i32], [4 x i32] addrspace(2)* @cbuf, i64 0, i64 1
  %c = load i32, i32 addrspace(2)* %g0, align 4
  %d = load i32, i32 addrspace(2)* %g1, align 4
  call void @use4(i32 %a, float 0.0, i32 %b, i32 %c)
  call void @use4(i32 %d, float 0.0, i32 0, i32 0)
  ret void
}

; Unaligned byte offsets give no burst key.
; CHECK-LABEL: define void @odd_offset(
; CHECK-NOT:     burstLoad
; CHECK:         ret void
define void @odd_offset(i8 addrspace(1)* %p) {
  %b1 = getelementptr i8, i8 addrspace(1)* %p, i64 2
  %b2 = getelementptr i8, i8 addrspace(1)* %p, i64 6
  %q1 = bitcast i8 addrspace(1)* %b1 to i32 addrspace(1)*
  %q2 = bitcast i8 addrspace(1)* %b2 to i32 addrspace(1)*
  %a = load i32, i32 addrspace(1)* %q1, align 4
  %b = load i32, i32 addrspace(1)* %q2, align 4
  call void @use4(i32 %a, float 0.0, i32 %b, i32 0)
  ret void
}

declare void @use4(i32, float, i32, i32)

!opencl.ocl.version = !{!1}
!0 = !{!"t"}
!1 = !{i32 2, i32 0}
