/*
 * Checks the IR helpers of target/Utils on small modules, mostly parsed from text inside each
 * test. The usual path is to look values up by name through the fixture, call one helper, then
 * inspect the changed module in place and often run LLVM's verifier over it. Cloning is also
 * compared with LLVM's own cloner by printing both results. Helpers that rewrite or rename
 * instructions make earlier pointers stale, so several tests look a value up again by name after
 * the call.
 */
#include "target/Utils/CacheConfig.h"
#include "target/Utils/CoefficientUpdateTasks.h"
#include "target/Utils/FunctionCloning.h"
#include "target/Utils/MetadataUtils.h"
#include "target/Utils/NameUtils.h"

#include "Support/IR.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Transforms/Utils/Cloning.h"

using namespace llvm;
using pxc::test::IRFixture;

namespace {

// The accepted form is "_I", a decimal length, then the text, so "_I4nameRest" gives the four
// characters "name". A length beyond the remaining text is clipped: "_I10ab" gives "ab". No digits
// count as length zero, hence "" for "_Ifoo". The input comes back unchanged if the prefix is not
// at the very start, or if nothing follows the prefix and its digits, as in "_I42".
TEST(DecodeLengthPrefixedName, Forms) {
  const struct {
    const char *in, *out;
  } Rows[] = {
      {"_I4nameRest", "name"},
      {"_I3abcdef", "abc"},
      {"_I10ab", "ab"},
      {"_Ifoo", ""},
      {"_I42", "_I42"},
      {"x_I3abc", "x_I3abc"},
      {"_I", "_I"},
      {"plain", "plain"},
      {"_I99999999999999999999999x", "x"}, // a length past any string
  };
  for (const auto &R : Rows)
    EXPECT_EQ(pxc::decodeLengthPrefixedName(R.in), R.out) << R.in;
}

TEST(ParseDecimal, Bounds) {
  // 77 is a marker that no row parses to, so a failed parse that still writes its output shows up.
  // 4294967295 is the largest 32-bit value, and the first rejected row is one above it.
  unsigned V = 77;
  EXPECT_TRUE(pxc::parseDecimalU32("4294967295", V));
  EXPECT_EQ(V, 4294967295u);
  for (const char *Bad :
       {"4294967296", "", "-1", "+1", "12a", " 1", "0x10", "99999999999999999999999"}) {
    V = 77;
    EXPECT_FALSE(pxc::parseDecimalU32(Bad, V)) << Bad;
    EXPECT_EQ(V, 77u);
    // The OrZero form folds a rejection into 0, so its callers get no separate sign of failure.
    EXPECT_EQ(pxc::parseDecimalU32OrZero(Bad), 0u);
  }
}

// The lookup returns the nested node whose first operand is the wanted string, not that node's
// payload. In !0, operand 0 is itself the string "ExeModel" and must be passed over, so the match
// is operand 4. Operand 1 leads with an integer and operand 2 is a bare string, so neither may
// match or break the cast to a string.
TEST(FindMetadataEntry, SkipsOperandZeroAndOddShapes) {
  IRFixture T(R"(
define void @f() { ret void }
!named = !{!0}
!0 = !{!"ExeModel", !1, !"loose", !2, !3}
!1 = !{i32 1}
!2 = !{!"Other", !"x"}
!3 = !{!"ExeModel", !"Fragment"}
)");
  MDNode *Tuple = T.M->getNamedMetadata("named")->getOperand(0);
  EXPECT_EQ(pxc::findMetadataEntry(Tuple, "ExeModel"), Tuple->getOperand(4).get());
  EXPECT_EQ(pxc::findMetadataEntry(Tuple, "Other"), Tuple->getOperand(3).get());
  EXPECT_EQ(pxc::findMetadataEntry(Tuple, "loose"), nullptr);
  EXPECT_EQ(pxc::findMetadataEntry(nullptr, "ExeModel"), nullptr);
}

// One call copies from a load to a main target and to a list of extra targets. Filtering is per
// target: the second load receives both !tbaa and !range, while the getelementptr, which touches
// no memory, receives !range without !tbaa.
TEST(CopyInstructionMetadata, TBAAOnlyOntoMemoryAccesses) {
  IRFixture T(R"(
define i32 @f(i32* %p) {
  %from = load i32, i32* %p, !tbaa !0, !range !1
  %to = load i32, i32* %p
  %gep = getelementptr i32, i32* %p, i32 1
  %plain = add i32 %from, 1
  ret i32 %plain
}
!0 = !{!"t"}
!1 = !{i32 0, i32 10}
)");
  auto *From = cast<Instruction>(T.value("f", "from"));
  auto *To = cast<Instruction>(T.value("f", "to"));
  auto *Gep = cast<Instruction>(T.value("f", "gep"));
  From->setDebugLoc(DebugLoc());
  pxc::copyInstructionMetadata(From, To, {Gep});
  EXPECT_NE(To->getMetadata(LLVMContext::MD_tbaa), nullptr);
  EXPECT_NE(To->getMetadata(LLVMContext::MD_range), nullptr);
  EXPECT_EQ(Gep->getMetadata(LLVMContext::MD_tbaa), nullptr);
  EXPECT_NE(Gep->getMetadata(LLVMContext::MD_range), nullptr);
  // No attachments: nothing changes.
  pxc::copyInstructionMetadata(cast<Instruction>(T.value("f", "plain")), To);
  // The add has no !tbaa, and that absence must not strip what the first copy put on this load.
  EXPECT_NE(To->getMetadata(LLVMContext::MD_tbaa), nullptr);
}

TEST(CloneFunctionWithSuffix, NamesAndUniqueness) {
  IRFixture T("define i32 @k(i32 %x) {\n  %y = add i32 %x, 1\n  ret i32 %y\n}\n");
  Function *K = T.fn("k");
  Function *A = pxc::cloneFunctionWithSuffix(K, "_duplicate");
  // The second clone asks for a name already taken in the module. LLVM's symbol table then makes
  // it unique by extending it, so the checks below rely on the prefix and not on the exact
  // spelling.
  Function *B = pxc::cloneFunctionWithSuffix(K, "_duplicate");
  EXPECT_EQ(A->getName(), "k_duplicate");
  EXPECT_NE(B->getName(), "k_duplicate");
  EXPECT_TRUE(B->getName().startswith("k_duplicate"));
  EXPECT_EQ(A->getParent(), T.M.get());
  EXPECT_FALSE(A->isDeclaration());
  // verifyModule returns true when the module is broken, which is why success is EXPECT_FALSE here
  // and in the other tests.
  EXPECT_FALSE(verifyModule(*T.M, &errs()));
}

// The copies LLVM's own cloner makes, printed with their use lists: each
// text is copied with both and the modules must print alike, whichever way
// the copy was made (plain bodies, and bodies with debug information or
// block addresses).
TEST(CloneFunctionWithSuffix, CopiesAsLLVMsClonerDoes) {
  // @g already has users in @table and @other before any copy is made. A cloner that creates or
  // remaps operands in a different order adds its uses of @g in a different order, and the
  // use-list comparison catches that.
  const char *Common = R"(
@g = global i32 0
@table = constant [2 x i32*] [i32* @g, i32* getelementptr (i32, i32* @g, i64 1)]
declare void @use(i32*, i32)
define void @other() {
  call void @use(i32* @g, i32 7)
  ret void
}
)";
  // The loop phi names %next before it is defined, so its copy can be completed only once the
  // later instruction exists. The switch reaches %latch both by default and by case 2, and the
  // recursive call adds uses of @f itself.
  const char *Bodies[] = {
      R"(
define spir_kernel void @f(i32 addrspace(1)* noundef align 4 %p, i32 noundef %n) #0 !kernel_arg_name !0 {
entry:
  %slot = alloca i32, align 4
  store i32 %n, i32* %slot, align 4, !tbaa !1
  %c = icmp sgt i32 %n, 0
  br i1 %c, label %loop, label %done
loop:
  %i = phi i32 [ 0, %entry ], [ %next, %latch ]
  %q = getelementptr inbounds i32, i32 addrspace(1)* %p, i32 %i
  store i32 %i, i32 addrspace(1)* %q, align 4
  %k = load i32, i32* %slot, align 4
  switch i32 %k, label %latch [ i32 1, label %one
                                i32 2, label %latch ]
one:
  call void @use(i32* @g, i32 %i)
  %t = load i32*, i32** getelementptr ([2 x i32*], [2 x i32*]* @table, i64 0, i64 1)
  call void @use(i32* %t, i32 1)
  %pick = select i1 %c, i32 %i, i32 %k
  %pair = cmpxchg i32* %slot, i32 %k, i32 %pick seq_cst monotonic
  %was = extractvalue { i32, i1 } %pair, 0
  %v = insertelement <2 x i32> <i32 5, i32 6>, i32 %was, i32 %i
  %lane = extractelement <2 x i32> %v, i32 %k
  %d = sitofp i32 %lane to double
  %sum = call double @llvm.experimental.constrained.fadd.f64(double %d, double 1.0, metadata !"round.dynamic", metadata !"fpexcept.strict") #1
  %back = fptosi double %sum to i32
  call void @use(i32* @g, i32 %back)
  br label %latch
latch:
  %next = add nuw nsw i32 %i, 1
  %more = icmp slt i32 %next, %n
  br i1 %more, label %loop, label %done, !llvm.loop !3
done:
  %0 = phi i32 [ 0, %entry ], [ %next, %latch ]
  %1 = add i32 %0, %n
  call void @use(i32* @g, i32 %1)
  call spir_kernel void @f(i32 addrspace(1)* %p, i32 %1)
  ret void
}
declare double @llvm.experimental.constrained.fadd.f64(double, double, metadata, metadata)
attributes #0 = { nounwind strictfp "uniform-work-group-size"="true" }
attributes #1 = { strictfp }
!0 = !{!"p", !"n"}
!1 = !{!2, !2, i64 0}
!2 = !{!"int", !5, i64 0}
!3 = distinct !{!3, !4}
!4 = !{!"llvm.loop.unroll.disable"}
!5 = !{!"tbaa root"}
)",
      R"(
define void @f(i32 %n) !dbg !5 {
  %m = add i32 %n, 1, !dbg !9
  call void @llvm.dbg.value(metadata i32 %m, metadata !10, metadata !DIExpression()), !dbg !9
  call void @use(i32* @g, i32 %m), !dbg !9
  ret void, !dbg !9
}
declare void @llvm.dbg.value(metadata, metadata, metadata)
!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!3, !4}
!0 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !1, producer: "t", isOptimized: true, runtimeVersion: 0, emissionKind: FullDebug)
!1 = !DIFile(filename: "t.cl", directory: "/")
!3 = !{i32 2, !"Debug Info Version", i32 3}
!4 = !{i32 7, !"Dwarf Version", i32 4}
!5 = distinct !DISubprogram(name: "f", scope: !1, file: !1, line: 1, type: !6, scopeLine: 1, spFlags: DISPFlagDefinition | DISPFlagOptimized, unit: !0)
!6 = !DISubroutineType(types: !7)
!7 = !{null, !8}
!8 = !DIBasicType(name: "int", size: 32, encoding: DW_ATE_signed)
!9 = !DILocation(line: 2, column: 3, scope: !5)
!10 = !DILocalVariable(name: "m", scope: !5, file: !1, line: 2, type: !8)
)",
      R"(
@where = global i8* blockaddress(@f, %there)
define void @f(i32 %n) {
entry:
  %a = load i8*, i8** @where
  indirectbr i8* %a, [label %there]
there:
  call void @use(i32* @g, i32 %n)
  ret void
}
)",
  };
  // With use-list order preserved, the printer adds directives wherever the order in memory
  // differs from the one a reader would rebuild. Plain printing would hide such differences.
  auto PrintWithUses = [](const Module &M) {
    std::string Text;
    raw_string_ostream OS(Text);
    M.print(OS, nullptr, /*ShouldPreserveUseListOrder=*/true);
    return OS.str();
  };
  for (const char *Body : Bodies) {
    std::string Text = std::string(Common) + Body;
    // The text is parsed twice so that both cloners start from equal modules and neither sees the
    // other's copies.
    IRFixture Ours(Text), Theirs(Text);
    ASSERT_TRUE(Ours.M && Theirs.M) << Body;
    // Clones pile up in the module from one suffix to the next. The repeated "_duplicate" forces a
    // name collision, while "other" gives the free name "fother".
    for (const char *Suffix : {"_duplicate", "_duplicate", "other"}) {
      pxc::cloneFunctionWithSuffix(Ours.fn("f"), Suffix);
      // The map must be fresh for each copy: CloneFunction treats an argument already in the map
      // as replaced and drops it from the clone's signature.
      ValueToValueMapTy Map;
      Function *F = Theirs.fn("f");
      CloneFunction(F, Map)->setName(F->getName() + Suffix);
    }
    EXPECT_FALSE(verifyModule(*Ours.M, &errs())) << Body;
    EXPECT_EQ(PrintWithUses(*Ours.M), PrintWithUses(*Theirs.M)) << Body;
  }
}

// With x mapped to y, "add x, y" becomes "add y, y". The second operand has no map entry and must
// stay as it is, not become null.
TEST(RemapOperands, MappedOperandsOnly) {
  IRFixture T("define i32 @f(i32 %x, i32 %y) {\n  %s = add i32 %x, %y\n  ret i32 %s\n}\n");
  ValueToValueMapTy Map;
  Map[T.value("f", "x")] = T.value("f", "y");
  auto *S = cast<Instruction>(T.value("f", "s"));
  pxc::remapOperands(S, Map);
  EXPECT_EQ(S->getOperand(0), T.value("f", "y"));
  EXPECT_EQ(S->getOperand(1), T.value("f", "y"));
}

TEST(CoefficientUpdateTasks, CreateOnceAndFind) {
  IRFixture T(R"(
define void @k(i32 %a, float %b) {
entry:
  %x = alloca i32
  ret void
}
)");
  Function *K = T.fn("k");
  EXPECT_EQ(pxc::getCoefficientUpdateTask(K), nullptr);
  ValueToValueMapTy Map;
  // The returned instruction is the task's own return, so code inserted before it lands in the
  // task's body. The map is filled with kernel argument to task argument pairs, which lets
  // instructions moved from the kernel be remapped.
  Instruction *Point = pxc::createCoefficientUpdateTask(Map, K);
  Function *Task = pxc::getCoefficientUpdateTask(K);
  ASSERT_NE(Task, nullptr);
  EXPECT_EQ(Task->getName(), "__VEM_CoefficientUpdateTask_k");
  EXPECT_TRUE(pxc::isCoefficientUpdateTask(Task));
  EXPECT_FALSE(pxc::isCoefficientUpdateTask(K));
  EXPECT_TRUE(isa<ReturnInst>(Point));
  EXPECT_EQ(Point->getFunction(), Task);
  EXPECT_TRUE(Task->hasFnAttribute(Attribute::NoInline));
  EXPECT_EQ(Map[K->getArg(1)], Task->getArg(1));
  EXPECT_EQ(Task->getArg(0)->getName(), "a");
  // The call to the task has to be the very first instruction of the kernel, ahead even of the
  // alloca.
  auto *First = dyn_cast<CallInst>(&K->getEntryBlock().front());
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First->getCalledFunction(), Task);
  // A second request finds the same task.
  EXPECT_EQ(pxc::createCoefficientUpdateTask(Map, K), Point);
  // The two requests together leave one record in the named metadata; a second operand would mean
  // the task was registered twice.
  EXPECT_EQ(T.M->getNamedMetadata("__VEM_CoefficientUpdateTasks")->getNumOperands(), 1u);
  EXPECT_FALSE(verifyModule(*T.M, &errs()));

  // Same signature as a real task, but its name stops before the underscore and kernel name, so it
  // must not be recognised.
  Function *Short = Function::Create(K->getFunctionType(), GlobalValue::ExternalLinkage,
                                     "__VEM_CoefficientUpdateTask", *T.M);
  EXPECT_FALSE(pxc::isCoefficientUpdateTask(Short));
}

TEST(AttachCacheConfig, LoadsAndStores) {
  IRFixture T(R"(
declare i32 @hload(i32*, i32, i32)
declare void @hstore(i32*, i32, i32, i32)
define i32 @f(i32* %p, i32 %v) {
  %l = call i32 @hload(i32* %p, i32 1, i32 3)
  %l7 = call i32 @hload(i32* %p, i32 1, i32 7)
  %lv = call i32 @hload(i32* %p, i32 1, i32 %v)
  call void @hstore(i32* %p, i32 %l, i32 0, i32 2)
  %s1 = add i32 %l7, %lv
  ret i32 %s1
}
)");
  IRBuilder<> B(T.Ctx);
  // Reads the first operand of the attached node. A missing node yields all ones in 64 bits, which
  // cannot equal the expected words, so the comparison fails without dereferencing null.
  auto Word = [&](Instruction *I) {
    MDNode *N = I->getMetadata("vemCacheCfg");
    return N ? mdconst::extract<ConstantInt>(N->getOperand(0))->getZExtValue() : ~0ull;
  };
  auto *L = cast<CallInst>(T.value("f", "l"));
  ASSERT_TRUE(pxc::attachCacheConfig(B, L, T.Ctx, true));
  // The new load takes over the name of the call it replaces, so it is found by name and not
  // through L.
  auto *Load = dyn_cast_or_null<LoadInst>(T.value("f", "l"));
  ASSERT_NE(Load, nullptr);
  EXPECT_EQ(Word(Load), 0x10002u);

  auto *L7 = cast<CallInst>(T.value("f", "l7"));
  ASSERT_TRUE(pxc::attachCacheConfig(B, L7, T.Ctx, true));
  auto *Load7 = dyn_cast_or_null<LoadInst>(T.value("f", "l7"));
  ASSERT_NE(Load7, nullptr);
  EXPECT_EQ(Word(Load7), 2u);

  // The last operand is the argument %v, not a constant. The helper must refuse and leave the call
  // in place under its name.
  auto *LV = cast<CallInst>(T.value("f", "lv"));
  EXPECT_FALSE(pxc::attachCacheConfig(B, LV, T.Ctx, true));
  EXPECT_EQ(T.value("f", "lv"), LV);

  // A call returning void has no name to look up, so it is found by its callee. Its value operand
  // %l is by now the load created above.
  CallInst *Store = nullptr;
  for (Instruction &I : T.fn("f")->getEntryBlock())
    if (auto *C = dyn_cast<CallInst>(&I); C && C->getCalledFunction()->getName() == "hstore")
      Store = C;
  ASSERT_NE(Store, nullptr);
  ASSERT_TRUE(pxc::attachCacheConfig(B, Store, T.Ctx, false));
  // The rewritten store is unnamed as well, so the block is scanned again; the fixture text
  // contains no store of its own.
  StoreInst *S = nullptr;
  for (Instruction &I : T.fn("f")->getEntryBlock())
    if (auto *SI = dyn_cast<StoreInst>(&I))
      S = SI;
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(Word(S), 0x8000u);
  EXPECT_FALSE(verifyModule(*T.M, &errs()));
}

} // namespace
