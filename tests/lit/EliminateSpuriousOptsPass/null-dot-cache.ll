; Addresses of variables are never null; DotU8 with a zero accumulator
; absorbs the add of its only user; cache-hinted global accesses become
; plain ones with "vemCacheCfg", but only in OpenCL modules.
; RUN: %pxopt -passes=eliminate-spurious-opts -S %s | FileCheck %s
; RUN: sed -e '/opencl.ocl.version/d' %s | %pxopt -passes=eliminate-spurious-opts -S \
; RUN:   | FileCheck %s --check-prefix=NOTCL
target triple = "zyt64"

@g = global [4 x i32] zeroinitializer
@weak = extern_weak global i32

; The slot goes with its last use.
; CHECK-LABEL: define void @null_tests(
; CHECK-NEXT: store volatile i1 false, i1* %out
; CHECK-NEXT: store volatile i1 true, i1* %out
; CHECK-NEXT: store volatile i1 true, i1* %out
; CHECK-NEXT: store volatile i1 false, i1* %out
; CHECK-NEXT: %arg = icmp eq i32* %p, null
; CHECK-NEXT: store volatile i1 %arg, i1* %out
; CHECK-NEXT: %w = icmp eq i32* @weak, null
define void @null_tests(i32* %p, i1* %out) {
  %slot = alloca i32
  %a = icmp eq i32* %slot, null
  store volatile i1 %a, i1* %out
  %gep = getelementptr [4 x i32], [4 x i32]* @g, i64 0, i64 2
  %b = icmp ne i32* %gep, null
  store volatile i1 %b, i1* %out
  %c = icmp ugt i32* %gep, null
  store volatile i1 %c, i1* %out
  %d = icmp ugt i32* null, %slot
  store volatile i1 %d, i1* %out
  %arg = icmp eq i32* %p, null
  store volatile i1 %arg, i1* %out
  %w = icmp eq i32* @weak, null
  store volatile i1 %w, i1* %out
  ret void
}

declare i32 @"_Z10VEM::DotU8jjj"(i32, i32, i32)

; CHECK-LABEL: define i32 @dot(
; CHECK-NEXT: %s = call i32 @"_Z10VEM::DotU8jjj"(i32 %a, i32 %b, i32 %z)
; CHECK-NEXT: ret i32 %s
define i32 @dot(i32 %a, i32 %b, i32 %z) {
  %d = call i32 @"_Z10VEM::DotU8jjj"(i32 %a, i32 %b, i32 0)
  %s = add i32 %z, %d
  ret i32 %s
}

declare i32 @_Z25__builtin_VEM_global_loadPU3AS1Kijj(i32 addrspace(1)*, i32, i32)

; CHECK-LABEL: define i32 @cached(
; CHECK-NEXT: load i32, i32 addrspace(1)* %p{{.*}}!vemCacheCfg
; NOTCL-LABEL: define i32 @cached(
; NOTCL-NEXT: call i32 @_Z25__builtin_VEM_global_load
define i32 @cached(i32 addrspace(1)* %p) {
  %v = call i32 @_Z25__builtin_VEM_global_loadPU3AS1Kijj(i32 addrspace(1)* %p, i32 1, i32 0)
  ret i32 %v
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
