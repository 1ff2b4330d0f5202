; The graphics rules: a pointer parameter outside address space 0 marks a
; function whatever its callers; under Vulkan so do ray-query parameters
; and tessellation barriers. A function whose ordinary caller is not yet
; marked waits for it.
; RUN: %pxopt -passes=inline-functions -S %s | FileCheck %s
; RUN: sed -e 's/^!SPV.API.talq = .*$//' %s | %pxopt -passes=inline-functions -S | FileCheck %s --check-prefix=GLSL
target triple = "zyt64"

%"VEM::RayQueryType" = type { i32 }

; CHECK: define void @global_ptr(i32 addrspace(1)* %p) #[[ALWAYS:[0-9]+]] {
define void @global_ptr(i32 addrspace(1)* %p) {
  ret void
}

; CHECK: define void @ray({ %"VEM::RayQueryType"* }* %q) #[[ALWAYS]] {
; GLSL: define void @ray({ %"VEM::RayQueryType"* }* %q) {
define void @ray({ %"VEM::RayQueryType"* }* %q) {
  ret void
}

; CHECK: define void @tess() #[[ALWAYS]] {
; GLSL: define void @tess() {
define void @tess() {
  call void @"VEM::TessBarrier"()
  ret void
}
declare void @"VEM::TessBarrier"()

; @inner is called once from @outer, @outer once from main: both marked,
; @outer first (its only use), then @inner.
; CHECK: define void @inner() #[[ALWAYS]] {
define void @inner() {
  ret void
}
; CHECK: define void @outer() #[[ALWAYS]] {
define void @outer() {
  call void @inner()
  ret void
}

define void @glsl_main(i32 addrspace(1)* %p, { %"VEM::RayQueryType"* }* %q) {
  call void @global_ptr(i32 addrspace(1)* %p)
  call void @global_ptr(i32 addrspace(1)* %p)
  call void @ray({ %"VEM::RayQueryType"* }* %q)
  call void @ray({ %"VEM::RayQueryType"* }* %q)
  call void @tess()
  call void @tess()
  call void @outer()
  ret void
}

; CHECK: attributes #[[ALWAYS]] = { alwaysinline }
!glsl.shader_type = !{!0}
!SPV.API.talq = !{!0}
!0 = !{!"vertex"}
