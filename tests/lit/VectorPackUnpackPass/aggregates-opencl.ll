; OpenCL: structure stores are split per member, structure loads stay
; whole; arrays of narrow elements are split per element either way.
; RUN: %pxopt -passes=vector-pack-unpack -S %s | FileCheck %s
target triple = "zyt64"

%pair = type { i32, float }
%packed = type <{ i8, i32, i16 }>

; CHECK-LABEL: define void @struct_copy(
; CHECK:         %v = load %pair, %pair addrspace(1)* %src, align 4
; CHECK-NEXT:    %ExpandStPtr = getelementptr %pair, %pair addrspace(1)* %dst, i32 0, i32 0
; CHECK-NEXT:    %ExpandStData = extractvalue %pair %v, 0
; CHECK-NEXT:    store i32 %ExpandStData, i32 addrspace(1)* %ExpandStPtr, align 8, !tag
; CHECK-NEXT:    %ExpandStPtr1 = getelementptr %pair, %pair addrspace(1)* %dst, i32 0, i32 1
; CHECK-NEXT:    %ExpandStData2 = extractvalue %pair %v, 1
; CHECK-NEXT:    store float %ExpandStData2, float addrspace(1)* %ExpandStPtr1, align 4, !tag
; CHECK-NEXT:    ret void
define void @struct_copy(%pair addrspace(1)* %src, %pair addrspace(1)* %dst) {
  %v = load %pair, %pair addrspace(1)* %src, align 4
  store %pair %v, %pair addrspace(1)* %dst, align 8, !tag !0
  ret void
}

; Members of a packed structure keep the alignment their place allows,
; not their own.
; CHECK-LABEL: define void @packed_store(
; CHECK:         store i8 {{.*}}, align 4
; CHECK:         store i32 {{.*}}, align 1
; CHECK:         store i16 {{.*}}, align 1
define void @packed_store(%packed addrspace(1)* %dst, %packed %v) {
  store %packed %v, %packed addrspace(1)* %dst, align 4
  ret void
}

; Bytes: four loads behind element pointers and an insertion chain; words
; stay whole.
; CHECK-LABEL: define void @byte_array(
; CHECK:         %ExplodeArrayLdPtr = getelementptr [4 x i8], [4 x i8] addrspace(3)* %p, i32 0, i32 0
; CHECK-NEXT:    [[B0:%.*]] = load i8, i8 addrspace(3)* %ExplodeArrayLdPtr, align 4
; CHECK-NEXT:    %InsertArrayLdData = insertvalue [4 x i8] undef, i8 [[B0]], 0
; CHECK:         load i8, i8 addrspace(3)* %ExplodeArrayLdPtr1, align 1
; CHECK:         load i8, i8 addrspace(3)* %ExplodeArrayLdPtr3, align 2
; CHECK:         %InsertArrayLdData6 = insertvalue [4 x i8] %InsertArrayLdData4, i8 {{.*}}, 3
; CHECK:         %w = load [4 x i32], [4 x i32] addrspace(3)* %q, align 4
; CHECK:         call void @use([4 x i8] %InsertArrayLdData6, [4 x i32] %w)
define void @byte_array([4 x i8] addrspace(3)* %p, [4 x i32] addrspace(3)* %q) {
  %b = load [4 x i8], [4 x i8] addrspace(3)* %p, align 4
  %w = load [4 x i32], [4 x i32] addrspace(3)* %q, align 4
  call void @use([4 x i8] %b, [4 x i32] %w)
  ret void
}

; Arrays of pointers count as narrow.
; CHECK-LABEL: define void @pointer_array_store(
; CHECK:         %ExpandArrayStData = extractvalue [2 x i32*] %v, 0
; CHECK:         store i32* %ExpandArrayStData, i32** %ExpandArrayStPtr, align 8
; CHECK:         store i32* {{.*}}, align 8
; CHECK-NOT:     store [2 x i32*]
define void @pointer_array_store([2 x i32*]* %p, [2 x i32*] %v) {
  store [2 x i32*] %v, [2 x i32*]* %p, align 8
  ret void
}

declare void @use([4 x i8], [4 x i32])

!opencl.ocl.version = !{!1}
!0 = !{!"t"}
!1 = !{i32 2, i32 0}
