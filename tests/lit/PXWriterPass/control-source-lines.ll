; Every instruction written for an LLVM instruction carries that
; instruction's line; one without a location keeps the line before it.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "lines"
; CHECK: label {{.*}}
; CHECK-NEXT: add{{.*}} line 3
; CHECK-NEXT: shl{{.*}} line 4
; CHECK-NEXT: and{{.*}} line 4
; CHECK-NEXT: mul{{.*}} line 4
; CHECK-NEXT: ret{{.*}} line 7
define spir_kernel void @lines(i32 %a, i16 %h) !dbg !4 {
  %s = add i32 %a, %a, !dbg !8
  %t = shl i16 %h, 2, !dbg !9
  %m = mul i32 %s, %s
  ret void, !dbg !10
}

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!2, !3}
!opencl.ocl.version = !{!11}
!0 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !1, producer: "clang", isOptimized: false, runtimeVersion: 0, emissionKind: FullDebug)
!1 = !DIFile(filename: "lines.cl", directory: "/")
!2 = !{i32 2, !"Debug Info Version", i32 3}
!3 = !{i32 7, !"Dwarf Version", i32 4}
!4 = distinct !DISubprogram(name: "lines", scope: !1, file: !1, line: 1, type: !5, scopeLine: 2, spFlags: DISPFlagDefinition, unit: !0, retainedNodes: !7)
!5 = !DISubroutineType(types: !6)
!6 = !{null}
!7 = !{}
!8 = !DILocation(line: 3, column: 1, scope: !4)
!9 = !DILocation(line: 4, column: 1, scope: !4)
!10 = !DILocation(line: 7, column: 1, scope: !4)
!11 = !{i32 2, i32 0}
