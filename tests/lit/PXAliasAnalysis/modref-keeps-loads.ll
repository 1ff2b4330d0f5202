; End to end: with LLVM's own analyses beside ours, GVN and LICM keep a load
; after a call that writes its memory, whether the call is indirect, writes
; through a constant GEP, or writes in a function it calls.
; RUN: %pxopt -aa-pipeline=basic-aa,px-aa -passes='function(gvn),verify' -S %s | FileCheck %s --check-prefix=GVN
; RUN: %pxopt -aa-pipeline=basic-aa,px-aa -passes='function(loop-mssa(licm)),verify' -S %s | FileCheck %s --check-prefix=LICM
target triple = "zyt64"

@arr = addrspace(3) global [4 x i32] zeroinitializer
@deep = addrspace(3) global i32 0

define void @writes_element() {
  store i32 1, i32 addrspace(3)* getelementptr ([4 x i32], [4 x i32] addrspace(3)* @arr, i32 0, i32 2)
  ret void
}

define void @writes_deep() {
  store i32 1, i32 addrspace(3)* @deep
  ret void
}

define void @calls_writer() {
  call void @writes_deep()
  ret void
}

; GVN-LABEL: define i32 @reload(
; GVN:         %a = load i32
; GVN-NEXT:    call void %f()
; GVN-NEXT:    %b = load i32
; GVN-NEXT:    call void @writes_element()
; GVN-NEXT:    %c = load i32
; GVN-NEXT:    %d0 = load i32
; GVN-NEXT:    call void @calls_writer()
; GVN-NEXT:    %d = load i32, i32 addrspace(3)* @deep
define i32 @reload(void ()* %f) {
  %p = getelementptr [4 x i32], [4 x i32] addrspace(3)* @arr, i32 0, i32 2
  %a = load i32, i32 addrspace(3)* %p
  call void %f()
  %b = load i32, i32 addrspace(3)* %p
  call void @writes_element()
  %c = load i32, i32 addrspace(3)* %p
  %d0 = load i32, i32 addrspace(3)* @deep
  call void @calls_writer()
  %d = load i32, i32 addrspace(3)* @deep
  %s1 = add i32 %a, %b
  %s2 = add i32 %s1, %c
  %s3 = add i32 %s2, %d
  %s4 = add i32 %s3, %d0
  ret i32 %s4
}

; The load stays in the loop that calls the writer.
; LICM-LABEL: define i32 @loop(
; LICM:       loop:
; LICM:         %v = load i32, i32 addrspace(3)* @deep
; LICM:         call void @calls_writer()
define i32 @loop(i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
  %acc = phi i32 [ 0, %entry ], [ %acc1, %loop ]
  %v = load i32, i32 addrspace(3)* @deep
  call void @calls_writer()
  %acc1 = add i32 %acc, %v
  %i1 = add i32 %i, 1
  %c = icmp slt i32 %i1, %n
  br i1 %c, label %loop, label %exit
exit:
  ret i32 %acc1
}

!ModRef.NoAddressSpaceCast = !{}
!ModRef.NoFunctionRetruningPtr = !{}
