; A construct the writer does not translate yet is a limitation, kept apart
; from the writer's internal errors: the kernel gets no record and the
; error names the construct in the source's terms (a built-in by its name
; and OpenCL C parameter types) at the file and line of its debug location,
; and names the kernel (and the helper it is in) when there is none.
; RUN: rm -rf %t && split-file %s %t
; RUN: not %pxopt -passes=px-writer -polyvex-listing %t/builtin.ll 2>&1 | FileCheck %s --check-prefix=BUILTIN --implicit-check-not=error:
; RUN: not %pxopt -passes=px-writer -polyvex-listing %t/nodebug.ll 2>&1 | FileCheck %s --check-prefix=NODEBUG --implicit-check-not=error:
; RUN: not %pxopt -passes=px-writer -polyvex-listing %t/double.ll 2>&1 | FileCheck %s --check-prefix=DOUBLE --implicit-check-not=error:

; BUILTIN: error: blur.cl:7: frobnicate (float4, int) is not supported yet (in kernel k)
; BUILTIN: record 0 empty
; NODEBUG: error: frobnicate (float) is not supported yet (in helper of kernel k)
; NODEBUG: record 0 empty
; DOUBLE: error: daxpy.cl:3: the 64-bit floating-point fmul is not supported yet (in kernel daxpy)
; DOUBLE: record 0 empty

;--- builtin.ll
target triple = "zyt64"
declare <4 x float> @_Z10frobnicateDv4_fi(<4 x float>, i32)
define spir_kernel void @k(<4 x float> addrspace(1)* %p, i32 %n) !dbg !4 {
  %v = load <4 x float>, <4 x float> addrspace(1)* %p, !dbg !7
  %r = call <4 x float> @_Z10frobnicateDv4_fi(<4 x float> %v, i32 %n), !dbg !8
  store <4 x float> %r, <4 x float> addrspace(1)* %p, !dbg !8
  ret void, !dbg !8
}
!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!2, !3}
!opencl.ocl.version = !{!9}
!0 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !1, emissionKind: LineTablesOnly)
!1 = !DIFile(filename: "blur.cl", directory: "/src")
!2 = !{i32 2, !"Debug Info Version", i32 3}
!3 = !{i32 7, !"Dwarf Version", i32 4}
!4 = distinct !DISubprogram(name: "k", scope: !1, file: !1, line: 5, type: !5, unit: !0, spFlags: DISPFlagDefinition)
!5 = !DISubroutineType(types: !6)
!6 = !{}
!7 = !DILocation(line: 6, column: 3, scope: !4)
!8 = !DILocation(line: 7, column: 10, scope: !4)
!9 = !{i32 2, i32 0}

;--- nodebug.ll
target triple = "zyt64"
declare float @_Z10frobnicatef(float)
define internal float @helper(float %x) {
  %r = call float @_Z10frobnicatef(float %x)
  ret float %r
}
define spir_kernel void @k(float addrspace(1)* %p) {
  %x = load float, float addrspace(1)* %p
  %r = call float @helper(float %x)
  store float %r, float addrspace(1)* %p
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}

;--- double.ll
target triple = "zyt64"
define spir_kernel void @daxpy(double addrspace(1)* %y, double %a, double %x) !dbg !4 {
  %v = load double, double addrspace(1)* %y, !dbg !7
  %m = fmul double %a, %x, !dbg !8
  %s = fadd double %m, %v, !dbg !8
  store double %s, double addrspace(1)* %y, !dbg !8
  ret void, !dbg !8
}
!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!2, !3}
!opencl.ocl.version = !{!9}
!0 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !1, emissionKind: LineTablesOnly)
!1 = !DIFile(filename: "daxpy.cl", directory: "/src")
!2 = !{i32 2, !"Debug Info Version", i32 3}
!3 = !{i32 7, !"Dwarf Version", i32 4}
!4 = distinct !DISubprogram(name: "daxpy", scope: !1, file: !1, line: 1, type: !5, unit: !0, spFlags: DISPFlagDefinition)
!5 = !DISubroutineType(types: !6)
!6 = !{}
!7 = !DILocation(line: 2, column: 3, scope: !4)
!8 = !DILocation(line: 3, column: 10, scope: !4)
!9 = !{i32 2, i32 0}
