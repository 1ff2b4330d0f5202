; Debug intrinsics keep their constant-expression operands, also when an
; ordinary instruction of the function uses the same expression.
; RUN: %pxopt -passes=break-const-expr -S %s | FileCheck %s
target triple = "zyt64"

@g = global [4 x i32] zeroinitializer

; CHECK-LABEL: define void @f(
; CHECK-NEXT:    [[P:%.*]] = getelementptr inbounds [4 x i32], [4 x i32]* @g, i32 0, i32 1
; CHECK-NEXT:    call void @llvm.dbg.value(metadata i32* getelementptr inbounds ([4 x i32], [4 x i32]* @g, i32 0, i32 1), metadata ![[VAR:[0-9]+]], metadata !DIExpression())
; CHECK-NEXT:    store i32 0, i32* [[P]]
define void @f() !dbg !4 {
  call void @llvm.dbg.value(metadata i32* getelementptr inbounds ([4 x i32], [4 x i32]* @g, i32 0, i32 1), metadata !7, metadata !DIExpression()), !dbg !9
  store i32 0, i32* getelementptr ([4 x i32], [4 x i32]* @g, i32 0, i32 1), !dbg !9
  ret void, !dbg !9
}

declare void @llvm.dbg.value(metadata, metadata, metadata)

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!3}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, producer: "t", isOptimized: false, runtimeVersion: 0, emissionKind: FullDebug, enums: !2)
!1 = !DIFile(filename: "t.c", directory: "/")
!2 = !{}
!3 = !{i32 2, !"Debug Info Version", i32 3}
!4 = distinct !DISubprogram(name: "f", scope: !1, file: !1, line: 1, type: !5, unit: !0, retainedNodes: !2, spFlags: DISPFlagDefinition)
!5 = !DISubroutineType(types: !6)
!6 = !{null}
!7 = !DILocalVariable(name: "p", scope: !4, file: !1, line: 1, type: !8)
!8 = !DIBasicType(name: "int", size: 32, encoding: DW_ATE_signed)
!9 = !DILocation(line: 1, column: 1, scope: !4)
