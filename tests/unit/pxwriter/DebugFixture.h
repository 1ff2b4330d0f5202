// A module with debug metadata and a debug-information builder over it;
// texts of the entry tree with entry addresses replaced by entry numbers.
#pragma once

#include "Support/IR.h"

#include "pxwriter/PXDebugInfoBuilder.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"
#include "target/Analysis/ModuleMemoryInfo.h"

#include "llvm/IR/DebugInfoMetadata.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

namespace pxc::test {

// The metadata every debug fixture shares: compile unit !0 of file !1,
// basic types int (!2), char (!3), half (!4), double (!5), and the module
// flags.
inline constexpr char DebugPrologue[] = R"(
!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!900, !901}
!0 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !1, producer: "clang 14", isOptimized: false, runtimeVersion: 0, emissionKind: FullDebug)
!1 = !DIFile(filename: "k.cl", directory: "/src")
!2 = !DIBasicType(name: "int", size: 32, encoding: DW_ATE_signed)
!3 = !DIBasicType(name: "char", size: 8, encoding: DW_ATE_signed_char)
!4 = !DIBasicType(name: "half", size: 16, encoding: DW_ATE_float)
!5 = !DIBasicType(name: "double", size: 64, encoding: DW_ATE_float)
!900 = !{i32 7, !"Dwarf Version", i32 4}
!901 = !{i32 2, !"Debug Info Version", i32 3}
)";

// An OpenCL kernel @k in an anonymous namespace, with a lexical block, a
// parameter, variables recorded by llvm.dbg.declare and llvm.dbg.value
// (one through an expression, one by a constant), a function g inlined into
// the block, and a declared subprogram.
inline constexpr char ScopeKernel[] = R"(
define spir_kernel void @k(i32 %a) !dbg !10 {
entry:
  %x = alloca i32, align 4
  call void @llvm.dbg.declare(metadata i32* %x, metadata !14, metadata !DIExpression()), !dbg !20
  call void @llvm.dbg.declare(metadata i32* %x, metadata !15, metadata !DIExpression(DW_OP_deref)), !dbg !20
  call void @llvm.dbg.value(metadata i32 %a, metadata !13, metadata !DIExpression()), !dbg !20
  call void @llvm.dbg.value(metadata i32 7, metadata !16, metadata !DIExpression()), !dbg !20
  %b = add i32 %a, 1, !dbg !20
  call void @llvm.dbg.value(metadata i32 %b, metadata !16, metadata !DIExpression()), !dbg !20
  call void @llvm.dbg.value(metadata i32 %a, metadata !16, metadata !DIExpression()), !dbg !20
  %c = add i32 %b, 1, !dbg !21
  call void @llvm.dbg.value(metadata i32 %c, metadata !31, metadata !DIExpression()), !dbg !21
  store i32 %c, i32* %x, align 4, !dbg !20
  ret void, !dbg !20
}
declare void @llvm.dbg.declare(metadata, metadata, metadata)
declare void @llvm.dbg.value(metadata, metadata, metadata)

!opencl.ocl.version = !{!800}
!800 = !{i32 2, i32 0}
!10 = distinct !DISubprogram(name: "k", linkageName: "\01k_link", scope: !11, file: !1, line: 3, type: !12, scopeLine: 3, flags: DIFlagPrototyped, spFlags: DISPFlagDefinition, unit: !0)
!11 = !DINamespace(scope: null)
!12 = !DISubroutineType(types: !18)
!13 = !DILocalVariable(name: "a", arg: 1, scope: !10, file: !1, line: 3, type: !2)
!14 = !DILocalVariable(name: "x", scope: !17, file: !1, line: 4, type: !2)
!15 = !DILocalVariable(name: "y", scope: !10, file: !1, line: 5, type: !2)
!16 = !DILocalVariable(name: "z", scope: !10, file: !1, line: 6, type: !2)
!17 = distinct !DILexicalBlock(scope: !10, file: !1, line: 4, column: 1)
!18 = !{null, !2}
!20 = !DILocation(line: 4, column: 1, scope: !17)
!21 = !DILocation(line: 30, column: 1, scope: !30, inlinedAt: !22)
!22 = distinct !DILocation(line: 5, column: 2, scope: !17)
!30 = distinct !DISubprogram(name: "g", scope: !1, file: !1, line: 29, type: !12, spFlags: DISPFlagDefinition, unit: !0, retainedNodes: !32)
!31 = !DILocalVariable(name: "p", arg: 1, scope: !30, file: !1, line: 29, type: !2)
!32 = !{!31}
!40 = !DISubprogram(name: "decl", scope: !1, file: !1, line: 50, type: !41, spFlags: 0)
!41 = !DISubroutineType(types: !42)
!42 = !{!2, !2, !3}
)";

struct DebugFixture : IRFixture {
  APIInfo Info;
  CallGraphInfo CallGraph;
  ModuleMemoryInfo MemoryInfo;
  PXDebugInfoBuilder Builder;

  explicit DebugFixture(const std::string &IR)
      : IRFixture(IR + DebugPrologue), Info(*M), CallGraph(*M), MemoryInfo(*M, Info),
        Builder(*M, MemoryInfo, Info, CallGraph) {}

  // Metadata node !N of the text.
  template <class NodeT = llvm::MDNode> NodeT *node(unsigned N) {
    auto It = Slots.MetadataNodes.find(N);
    return It == Slots.MetadataNodes.end() ? nullptr : llvm::dyn_cast<NodeT>(It->second.get());
  }

  using IRFixture::type;
  PXDebugBaseType *type(unsigned N) { return Builder.getType(node<llvm::DIType>(N)); }

  // Text with every "0x..." address of an entry written as "#number" (an
  // address of anything else as "#0").
  std::string numbered(const std::string &Text) const {
    static const std::regex Address("0x[0-9a-f]+");
    std::string Out;
    auto Begin = std::sregex_iterator(Text.begin(), Text.end(), Address);
    size_t Last = 0;
    for (auto It = Begin; It != std::sregex_iterator(); ++It) {
      Out += Text.substr(Last, It->position() - Last);
      auto *E = reinterpret_cast<const PXDebugEntry *>(std::stoull(It->str(), nullptr, 16));
      Out += "#" + std::to_string(Builder.getEntryNumber(E));
      Last = It->position() + It->length();
    }
    return Out + Text.substr(Last);
  }
  std::string numbered(PXDebugEntry *E) { return numbered(E->print()); }
};

} // namespace pxc::test
