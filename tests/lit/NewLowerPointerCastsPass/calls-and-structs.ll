; Calls of defined functions whose parameter reinterprets the object get one
; clone per callee, position and object type; mixed structs are read member
; by member; buffer-index calls are re-declared for the register array.
; RUN: %pxopt -passes=new-lower-pointer-casts -S %s | FileCheck %s
target triple = "zyt64"

%Mixed = type { float, half, half }

@words = addrspace(14) global [4 x i32] [i32 1, i32 2, i32 3, i32 4]
@mixed = addrspace(14) global %Mixed zeroinitializer

; CHECK-LABEL: define i8 @two_calls(
; CHECK:         [[FIRST:%BufferCompatibleCast[0-9]*]] = bitcast i32 addrspace(14)* %BufferPrimitiveCast to [4 x i32] addrspace(14)*
; CHECK:         %x = call i8 [[CLONE:@read_byte[.0-9]+]]([4 x i32] addrspace(14)* [[FIRST]])
; CHECK:         %pointer_in_regs = getelementptr [4 x i32], [4 x i32] addrspace(14)* @words, i32 0, i32 2
; CHECK:         [[SECOND:%BufferCompatibleCast[0-9]*]] = bitcast i32 addrspace(14)* %pointer_in_regs to [4 x i32] addrspace(14)*
; CHECK:         %y = call i8 [[CLONE]]([4 x i32] addrspace(14)* [[SECOND]])
define i8 @two_calls() {
  %b = bitcast [4 x i32] addrspace(14)* @words to i8 addrspace(14)*
  %x = call i8 @read_byte(i8 addrspace(14)* %b)
  %c = getelementptr [4 x i32], [4 x i32] addrspace(14)* @words, i32 0, i32 2
  %d = bitcast i32 addrspace(14)* %c to i8 addrspace(14)*
  %y = call i8 @read_byte(i8 addrspace(14)* %d)
  %s = add i8 %x, %y
  ret i8 %s
}

define internal i8 @read_byte(i8 addrspace(14)* %p) !dbg !4 {
entry:
  %q = getelementptr i8, i8 addrspace(14)* %p, i32 1, !dbg !9
  %v = load i8, i8 addrspace(14)* %q, align 1, !dbg !9
  %w = add i8 %v, 1, !dbg !9
  ret i8 %w, !dbg !9
}

; Whole-register members: the address is the member's own.
; CHECK-LABEL: define i16 @mixed_half(
; CHECK:         %pointer_in_regs = getelementptr inbounds %Mixed, %Mixed addrspace(14)* @mixed, i32 0, i32 1
; CHECK:         %BufferCompatibleCastBack = bitcast half addrspace(14)* %pointer_in_regs to i16 addrspace(14)*
; CHECK:         load i16, i16 addrspace(14)* %BufferCompatibleCastBack
define i16 @mixed_half() {
  %b = bitcast %Mixed addrspace(14)* @mixed to i8 addrspace(14)*
  %p = getelementptr i8, i8 addrspace(14)* %b, i32 4
  %c = bitcast i8 addrspace(14)* %p to i16 addrspace(14)*
  %v = load i16, i16 addrspace(14)* %c
  ret i16 %v
}

; A word over the two halves: each member loaded and put in its place.
; CHECK-LABEL: define i32 @mixed_word(
; CHECK:         %SrcStructLoaded = load half, half addrspace(14)* %pointer_in_regs
; CHECK:         %SrcStructLoaded{{[0-9]+}} = load half
; CHECK:         %SrcElemShl = shl i32
define i32 @mixed_word() {
  %b = bitcast %Mixed addrspace(14)* @mixed to i8 addrspace(14)*
  %p = getelementptr i8, i8 addrspace(14)* %b, i32 4
  %c = bitcast i8 addrspace(14)* %p to i32 addrspace(14)*
  %v = load i32, i32 addrspace(14)* %c
  ret i32 %v
}

; A buffer-index call through a byte pointer reads the register and is
; re-declared for it.
; CHECK-LABEL: define i8 @buffer_index(
; CHECK:         %SrcArrLoaded = call i32 @"_Z24VEM::ConstantBufferIndex{{.*}}"(i32 7, i32 addrspace(14)* %LoadArrBitcast, i32 0)
; CHECK:         lshr i32 %SrcArrLoaded, 8
define i8 @buffer_index() {
  %b = bitcast [4 x i32] addrspace(14)* @words to i8 addrspace(14)*
  %p = getelementptr i8, i8 addrspace(14)* %b, i32 1
  %v = call i8 @"VEM::ConstantBufferIndex"(i32 7, i8 addrspace(14)* %p, i32 0)
  ret i8 %v
}
declare i8 @"VEM::ConstantBufferIndex"(i32, i8 addrspace(14)*, i32)

; The clone: a new entry block (its parameter conversion is gone with the
; rewritten byte load), the body renamed, its debug information its own.
; CHECK-LABEL: define internal i8 @read_byte{{[.0-9]+}}([4 x i32] addrspace(14)* %p)
; CHECK-SAME:    !dbg [[SP:![0-9]+]]
; CHECK-NEXT:  entry:
; CHECK-NEXT:    br label %entry_copied
; CHECK:       entry_copied:
; CHECK:         %pointer_in_regs = getelementptr [4 x i32], [4 x i32] addrspace(14)* %p, i32 0, i32 0
; CHECK:         %SrcArrLoaded = load i32
; CHECK:         lshr i32 %SrcArrLoaded, 8
; CHECK:         %w_copied = add i8
; CHECK:       [[SP]] = distinct !DISubprogram(name: "read_byte"

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!3}
!opencl.ocl.version = !{!10}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, producer: "t", isOptimized: false, runtimeVersion: 0, emissionKind: FullDebug, enums: !2)
!1 = !DIFile(filename: "t.c", directory: "/")
!2 = !{}
!3 = !{i32 2, !"Debug Info Version", i32 3}
!4 = distinct !DISubprogram(name: "read_byte", scope: !1, file: !1, line: 1, type: !5, unit: !0, retainedNodes: !2, spFlags: DISPFlagDefinition)
!5 = !DISubroutineType(types: !6)
!6 = !{null}
!9 = !DILocation(line: 1, column: 1, scope: !4)
!10 = !{i32 2, i32 0}
