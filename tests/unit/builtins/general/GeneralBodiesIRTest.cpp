// What the general bodies leave in the IR where running them shows nothing:
// which entries are bound, the collective names, refused signatures, fences,
// address-space conversions, atomics' memory semantics and the small event
// bodies.
#include "LoweringFixture.h"

#include "builtins/ToolkitFixture.h"
#include "builtins/core/BuiltinHandlerRegistry.h"
#include "builtins/general/GeneralBuiltins.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/PatternMatch.h"

#include <map>

using namespace llvm;
using namespace pxc;
using namespace pxc::test;

namespace {

// Walks the whole registry without lowering anything. The failures are not fatal, so one run names
// all the pending entries with their groups.
TEST(GeneralBodiesIR, NoEntryWaits) {
  for (const auto &G : getBuiltinHandlerRegistry().groups())
    for (const BuiltinHandlerEntry &E : G->entries())
      EXPECT_FALSE(E.isPending()) << G->name().str() << " " << E.name().str();
}

// One built-in to lower under a given module head, and the internal function its body should call.
struct CollectiveRow {
  const char *Head;
  std::string Builtin, Ret;
  std::vector<std::string> Params;
  const char *Callee;
  // The internal call's first operand is a boolean.
  bool BoolOperand;
};

// A built-in's operation and kind of collective must both show up in the name of the function
// called, and the operand's type must match what that function works on.
TEST(GeneralBodiesIR, CollectiveNames) {
  const char *CL = OpenCLModuleHead, *GL = GLSLModuleHead;
  // The table includes a quad swap, which has no collective of its own and ends as a shuffle, and
  // a clustered reduce with an unknown operation name, which ends as Xor and reports no error.
  const CollectiveRow Rows[] = {
      {CL,
       mangled("sub_group_non_uniform_reduce_logical_and", "i"),
       "i32",
       {"i32"},
       "::VEM::subgroupReduceAnd",
       true},
      {CL,
       mangled("sub_group_non_uniform_reduce_logical_or", "i"),
       "i32",
       {"i32"},
       "::VEM::subgroupReduceOr",
       false},
      {CL,
       mangled("sub_group_non_uniform_scan_exclusive_logical_xor", "i"),
       "i32",
       {"i32"},
       "::VEM::subgroupExclusiveXor",
       true},
      {CL,
       mangled("sub_group_clustered_reduce_bogus", "ij"),
       "i32",
       {"i32", "i32"},
       "::VEM::subgroupClusteredReduceXor",
       false},
      {CL,
       mangled("sub_group_reduce_min", "f"),
       "float",
       {"float"},
       "::VEM::subgroupReduceMin",
       false},
      {CL,
       mangled("sub_group_scan_inclusive_mul", "j"),
       "i32",
       {"i32"},
       "::VEM::subgroupInclusiveMul",
       false},
      {CL,
       mangled("sub_group_non_uniform_all_equal", "i"),
       "i32",
       {"i32"},
       "::VEM::subgroupEqual",
       false},
      {CL, mangled("sub_group_all", "i"), "i32", {"i32"}, "::VEM::subgroupAll", false},
      {CL, mangled("sub_group_any", "i"), "i32", {"i32"}, "::VEM::subgroupAny", false},
      {CL,
       mangled("sub_group_non_uniform_broadcast_first", "i"),
       "i32",
       {"i32"},
       "::VEM::subgroupBroadcastFirst",
       false},
      {GL,
       mangled("VEM::subgroup_clustered_reduce_logical_xor", "ij"),
       "i32",
       {"i32", "i32"},
       "::VEM::subgroupClusteredReduceXor",
       true},
      {GL,
       mangled("VEM::subgroup_scan_inclusive_add", "i"),
       "i32",
       {"i32"},
       "::VEM::subgroupInclusiveAdd",
       false},
      {GL,
       mangled("VEM::subgroup_broadcast", "fj"),
       "float",
       {"float", "i32"},
       "::VEM::subgroupBroadcast",
       false},
      {GL,
       mangled("VEM::subgroup_shuffle_down", "fj"),
       "float",
       {"float", "i32"},
       "::VEM::subgroupShuffleDown",
       false},
      {GL,
       mangled("VEM::subgroup_quadswap_horizontal", "f"),
       "float",
       {"float"},
       "::VEM::subgroupShuffle",
       false},
  };
  for (const CollectiveRow &R : Rows) {
    SCOPED_TRACE(R.Builtin);
    Lowering L(moduleCallingBuiltin(R.Head, R.Builtin, R.Ret, R.Params));
    L.lower();
    EXPECT_FALSE(L.Errors.hasErrors()) << L.firstError();
    std::vector<CallInst *> Calls = L.callsTo(R.Callee);
    // The count is fatal because Calls[0] is read next; it also rules out a body that calls the
    // collective twice.
    ASSERT_EQ(Calls.size(), 1u) << L.text();
    // Compared in both directions: a row marked true needs an i1 operand, and a row marked false
    // fails if the operand was turned into one.
    EXPECT_EQ(Calls[0]->getArgOperand(0)->getType()->isIntegerTy(1), R.BoolOperand) << L.text();
    // Convergent keeps LLVM from making the call depend on further control flow, which would
    // change the set of invocations that take part.
    EXPECT_TRUE(Calls[0]->getCalledFunction()->hasFnAttribute(Attribute::Convergent));
  }
}

TEST(GeneralBodiesIR, QuadSwapMasks) {
  // The partner's index is the invocation's own with the mask's bits flipped. In a quad numbered 0
  // 1 over 2 3, index 0 pairs with 1 for horizontal, 2 for vertical and 3 for diagonal; swapping
  // twice leads back.
  const std::pair<const char *, uint64_t> Rows[] = {
      {"horizontal", 1}, {"vertical", 2}, {"diagonal", 3}};
  for (auto [Which, Mask] : Rows) {
    const std::string Name = mangled(std::string("VEM::subgroup_quadswap_") + Which, "f");
    Lowering L(moduleCallingBuiltin(GLSLModuleHead, Name, "float", {"float"}));
    L.lower();
    std::vector<CallInst *> Shuffle = L.callsTo("::VEM::subgroupShuffle");
    ASSERT_EQ(Shuffle.size(), 1u);
    // Operand 1 of the shuffle is the index to read from. The test expects the xor directly there,
    // with the mask as its right-hand constant.
    auto *Xor = dyn_cast<BinaryOperator>(Shuffle[0]->getArgOperand(1));
    ASSERT_TRUE(Xor && Xor->getOpcode() == Instruction::Xor) << L.text();
    EXPECT_EQ(cast<ConstantInt>(Xor->getOperand(1))->getZExtValue(), Mask) << Which;
  }
}

// Here the function does get a body, so its callers still link, but the error names the built-in.
// This differs from the refused signatures in the next test, which stay declared.
TEST(GeneralBodiesIR, ScanOfNoKnownOperationReturnsZeroWithAnError) {
  const std::string Name = mangled("sub_group_scan_exclusive_nand", "i");
  Lowering L(moduleCallingBuiltin(OpenCLModuleHead, Name, "i32", {"i32"}));
  L.lower();
  ASSERT_TRUE(L.defined(Name));
  EXPECT_NE(L.firstError().find("sub_group_scan_exclusive_nand"), std::string::npos)
      << L.firstError();
  // The cast demands that the entry block ends in the return, so the fallback body has a single
  // block.
  auto *Ret = cast<ReturnInst>(L.fn(Name)->getEntryBlock().getTerminator());
  EXPECT_TRUE(PatternMatch::match(Ret->getReturnValue(), PatternMatch::m_Zero()));
}

// Signatures a body cannot write stay declared, and the compile says which
// built-in it was; nothing else happens.
TEST(GeneralBodiesIR, UnexpectedSignaturesStayDeclared) {
  struct Row {
    std::string Builtin, Ret;
    std::vector<std::string> Params;
  };
  // The rows disagree with their built-in in different ways: a float where an integer is needed
  // (abs), too few parameters for the mangled name (hadd), a value instead of a pointer (vload4),
  // mixed element types (cross, clamp), or a stored type that does not fit the pointer (vstore2).
  const Row Rows[] = {
      {mangled("abs", "f"), "float", {"float"}},
      {mangled("hadd", "ij"), "i32", {"i32"}},
      {mangled("upsample", "ll"), "i64", {"i64", "i64"}},
      {mangled("vload4", "mf"), "<4 x float>", {"i64", "float"}},
      {mangled("atomic_add", "ii"), "i32", {"i32", "i32"}},
      {mangled("atomic_cmpxchg", "PU8CLglobalVfff"),
       "float",
       {"float addrspace(1)*", "float", "float"}},
      {mangled("sub_group_ballot_bit_count", "j"), "i32", {"i32"}},
      {mangled("sub_group_ballot_find_msb", "j"), "i32", {"i32"}},
      {mangled("as_int4", "f"), "<4 x i32>", {"float"}},
      {mangled("get_global_id", "f"), "i64", {"float"}},
      {mangled("vstore_half", "imPU8CLglobalDh"), "void", {"i32", "i64", "half addrspace(1)*"}},
      {mangled("vload_burst4", "mPU3AS5Kh"), "<4 x i8>", {"i64", "i8 addrspace(5)*"}},
      {mangled("get_kernel_max_sub_group_size_for_ndrange", "i"), "i32", {"i32"}},
      {mangled("cross", "Dv3_fDv3_d"), "<3 x float>", {"<3 x float>", "<3 x double>"}},
      {mangled("mix", "fff"), "i32", {"i32", "float", "float"}},
      {mangled("clamp", "ifi"), "i32", {"i32", "float", "i32"}},
      {mangled("atomic_add", "PU8CLglobalVif"), "i32", {"i32 addrspace(1)*", "float"}},
      {mangled("vstore2", "Dv2_dmPU8CLglobalf"),
       "void",
       {"<2 x double>", "i64", "float addrspace(1)*"}},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Builtin);
    Lowering L(moduleCallingBuiltin(OpenCLModuleHead, R.Builtin, R.Ret, R.Params));
    L.lower();
    // A refusal has two halves, no body and an error holding the full mangled name. Without the
    // second a user would only meet an undefined function later.
    EXPECT_FALSE(L.defined(R.Builtin)) << L.text();
    EXPECT_NE(L.firstError().find(R.Builtin), std::string::npos) << L.firstError();
  }
}

// The flags follow from the pointer's type: space 3, the local one, gives 1, spaces 1 and 4
// (global and generic) give 3, and the rest give 0.
TEST(GeneralBodiesIR, FenceOfEachAddressSpace) {
  const std::pair<unsigned, uint64_t> Rows[] = {{0, 0}, {1, 3}, {2, 0}, {3, 1}, {4, 3}, {5, 0}};
  for (auto [AS, Flags] : Rows) {
    const std::string Ptr = "i8 addrspace(" + std::to_string(AS) + ")*";
    // The number goes into both the mangled name and the IR type, so the two agree in each row.
    const std::string Name = mangled("get_fence", "PU3AS" + std::to_string(AS) + "Kv");
    Lowering L(moduleCallingBuiltin(OpenCLModuleHead, Name, "i32", {Ptr}));
    L.lower();
    ASSERT_TRUE(L.defined(Name)) << AS;
    auto *Ret = cast<ReturnInst>(L.fn(Name)->getEntryBlock().getTerminator());
    auto *C = dyn_cast<ConstantInt>(Ret->getReturnValue());
    // The result must be a plain constant: the space is known when the body is written, so nothing
    // is left to ask at run time.
    ASSERT_TRUE(C) << L.text();
    EXPECT_EQ(C->getZExtValue(), Flags) << "address space " << AS;
  }
}

// A generic pointer has to be asked for its space at run time, while for a pointer of a named
// space the answer is fixed when the body is written.
TEST(GeneralBodiesIR, AddressSpaceConversions) {
  struct Row {
    const char *What;
    std::string Builtin, Ret, Param;
    // Whether the body must ask for the pointer's space at run time.
    bool Queries;
    // The result when the space is known here: the cast, or null.
    bool Null;
  };
  const Row Rows[] = {
      {"generic to local", mangled("__to_local", "PU9CLgenericv"), "i8 addrspace(3)*",
       "i8 addrspace(4)*", true, false},
      {"generic to private", mangled("__to_private", "PU9CLgenericv"), "i8*", "i8 addrspace(4)*",
       true, false},
      {"local to local", mangled("__to_local", "PU7CLlocalv"), "i8 addrspace(3)*",
       "i8 addrspace(3)*", false, false},
      {"global to local", mangled("__to_local", "PU8CLglobalv"), "i8 addrspace(3)*",
       "i8 addrspace(1)*", false, true},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.What);
    Lowering L(moduleCallingBuiltin(OpenCLModuleHead, R.Builtin, R.Ret, {R.Param}));
    L.lower();
    Function *F = L.fn(R.Builtin);
    ASSERT_TRUE(L.defined(R.Builtin));
    EXPECT_TRUE(F->hasFnAttribute(Attribute::AlwaysInline));
    EXPECT_EQ(F->getArg(0)->getName(), "src1");
    // Zero matters as much as one: a query for a pointer whose space is already known would be
    // wasted work.
    EXPECT_EQ(L.callsTo("::VEM:GetPointerAddressSpace").size(), R.Queries ? 1u : 0u) << L.text();
    auto *Ret = cast<ReturnInst>(F->back().getTerminator());
    // The query form returns select(space == target, cast, null). A mismatch must give null, not a
    // pointer cast into the wrong space.
    if (R.Queries) {
      auto *Sel = dyn_cast<SelectInst>(Ret->getReturnValue());
      ASSERT_TRUE(Sel) << L.text();
      EXPECT_TRUE(isa<ConstantPointerNull>(Sel->getFalseValue()));
      auto *Cmp = cast<ICmpInst>(Sel->getCondition());
      // The constant compared with is the number of the result's own space, for instance 3 for
      // __to_local and 0 for __to_private, whose result is a plain i8*.
      EXPECT_EQ(cast<ConstantInt>(Cmp->getOperand(1))->getZExtValue(),
                cast<PointerType>(F->getReturnType())->getAddressSpace());
    } else {
      // With a known space the result is settled: local to local returns the pointer, and global
      // to local can only be null.
      EXPECT_EQ(isa<ConstantPointerNull>(Ret->getReturnValue()), R.Null) << L.text();
    }
  }
}

// Lowers one atomic per row, finds its instruction and compares the operation and the memory
// semantics; compare-and-exchange follows separately because it is another instruction class with
// two orderings.
TEST(GeneralBodiesIR, AtomicsAreRelaxedSystemScopeNaturallyAligned) {
  struct Row {
    std::string Builtin, Ret;
    std::vector<std::string> Params;
    AtomicRMWInst::BinOp Op;
  };
  const char *G64 = "i64 addrspace(1)*", *L32 = "i32 addrspace(3)*";
  // i32 carries no sign, so atomic_max becomes UMax for the code j and Max for i. atomicUMax is
  // unsigned by its name, even with the code i. The decrement and the counter take just a pointer,
  // so the body supplies the value operand itself.
  const Row Rows[] = {
      {mangled("atom_add", "PU8CLglobalVll"), "i64", {G64, "i64"}, AtomicRMWInst::Add},
      {mangled("atomic_max", "PU7CLlocalVjj"), "i32", {L32, "i32"}, AtomicRMWInst::UMax},
      {mangled("atomic_max", "PU7CLlocalVii"), "i32", {L32, "i32"}, AtomicRMWInst::Max},
      {mangled("atomic_min", "PU7CLlocalVjj"), "i32", {L32, "i32"}, AtomicRMWInst::UMin},
      {mangled("atomic_dec", "PU7CLlocalVi"), "i32", {L32}, AtomicRMWInst::Sub},
      {mangled("atomicUMax", "Pii"), "i32", {"i32*", "i32"}, AtomicRMWInst::UMax},
      {mangled("atomicCounter", "Pj"), "i32", {"i32*"}, AtomicRMWInst::Add},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Builtin);
    // The graphics built-ins are recognised by their names, so a new graphics row with another
    // name needs a condition here or it is lowered under the OpenCL head.
    const bool Graphics =
        StringRef(R.Builtin).contains("atomicU") || StringRef(R.Builtin).contains("atomicCounter");
    Lowering L(moduleCallingBuiltin(Graphics ? GLSLModuleHead : OpenCLModuleHead, R.Builtin, R.Ret,
                                    R.Params));
    L.lower();
    Function *F = L.fn(R.Builtin);
    ASSERT_TRUE(L.defined(R.Builtin)) << L.firstError();
    EXPECT_TRUE(F->hasFnAttribute(Attribute::AlwaysInline));
    // Keeps the last atomicrmw found; it stays null if the body has none, which the assertion
    // after the loop catches.
    AtomicRMWInst *A = nullptr;
    for (Instruction &I : instructions(*F))
      if (auto *X = dyn_cast<AtomicRMWInst>(&I))
        A = X;
    ASSERT_TRUE(A) << L.text();
    EXPECT_EQ(A->getOperation(), R.Op);
    // Monotonic is LLVM's relaxed ordering: atomic on its own location, with no ordering of other
    // accesses.
    EXPECT_EQ(A->getOrdering(), AtomicOrdering::Monotonic);
    EXPECT_EQ(A->getSyncScopeID(), SyncScope::System);
    // The alignment is the operand's size in bytes: 64 / 8 = 8 for atom_add on i64, and 4 for the
    // i32 rows.
    EXPECT_EQ(A->getAlign().value(), A->getValOperand()->getType()->getPrimitiveSizeInBits() / 8);
  }
  const std::string Swap = mangled("atomic_cmpxchg", "PU8CLglobalVlll");
  Lowering L(moduleCallingBuiltin(OpenCLModuleHead, Swap, "i64", {G64, "i64", "i64"}));
  L.lower();
  AtomicCmpXchgInst *X = nullptr;
  for (Instruction &I : instructions(*L.fn(Swap)))
    if (auto *C = dyn_cast<AtomicCmpXchgInst>(&I))
      X = C;
  ASSERT_TRUE(X) << L.text();
  EXPECT_EQ(X->getAlign().value(), 8u);
  // A compare-and-exchange has one ordering for success and one for failure, and both have to be
  // relaxed.
  EXPECT_EQ(X->getSuccessOrdering(), AtomicOrdering::Monotonic);
  EXPECT_EQ(X->getFailureOrdering(), AtomicOrdering::Monotonic);
  // A weak exchange may fail although the values match. The built-in returns the old value alone,
  // so its caller would take such a failure for a success.
  EXPECT_FALSE(X->isWeak());
  // Not volatile, although the mangled name spells the pointer as volatile with its V.
  EXPECT_FALSE(X->isVolatile());
}

// These built-ins have little or no work left to do, so the test looks at what their bodies store
// or return.
TEST(GeneralBodiesIR, EventBodies) {
  // prefetch leaves nothing but its return.
  {
    const std::string Name = mangled("prefetch", "PU8CLglobalKim");
    Lowering L(moduleCallingBuiltin(OpenCLModuleHead, Name, "void", {"i32 addrspace(1)*", "i64"}));
    L.lower();
    ASSERT_TRUE(L.defined(Name));
    // The single instruction is the return that ends the block; anything more would be code for a
    // hint that needs none.
    EXPECT_EQ(L.fn(Name)->getInstructionCount(), 1u) << L.text();
  }
  // Profiling info: two 64-bit ones through a pointer of the argument's space.
  for (const char *Ptr : {"i64 addrspace(1)*", "i64*"}) {
    // The name says global in both rounds while the IR pointer changes its space, so the stores
    // must take their space from the argument's type and not from the mangled codes.
    const std::string Name = mangled("capture_event_profiling_info", "12ocl_clkeventiPU8CLglobalv");
    Lowering L(moduleCallingBuiltin(OpenCLModuleHead, Name, "void", {"i8*", "i32", Ptr}));
    L.lower();
    ASSERT_TRUE(L.defined(Name)) << L.firstError();
    unsigned Ones = 0;
    for (Instruction &I : instructions(*L.fn(Name)))
      if (auto *S = dyn_cast<StoreInst>(&I)) {
        auto *C = dyn_cast<ConstantInt>(S->getValueOperand());
        // A store counts if it writes a 64-bit constant 1 into the third argument's space; other
        // stores are passed over without failing.
        Ones += C && C->getBitWidth() == 64 && C->isOne() &&
                S->getPointerAddressSpace() ==
                    L.fn(Name)->getArg(2)->getType()->getPointerAddressSpace();
      }
    EXPECT_EQ(Ones, 2u) << L.text();
  }
  // The copy returns the event it was given.
  {
    const std::string Name =
        mangled("async_work_group_copy", "PU7CLlocaliPU8CLglobalKimP9ocl_event");
    Lowering L(moduleCallingBuiltin(OpenCLModuleHead, Name, "i8*",
                                    {"i32 addrspace(3)*", "i32 addrspace(1)*", "i64", "i8*"}));
    L.lower();
    ASSERT_TRUE(L.defined(Name)) << L.firstError();
    auto *Ret = cast<ReturnInst>(L.fn(Name)->getEntryBlock().getTerminator());
    // Argument 3 is the event, after destination, source and element count.
    EXPECT_EQ(Ret->getReturnValue(), L.fn(Name)->getArg(3));
    EXPECT_EQ(L.fn(Name)->getArg(2)->getName(), "numElements");
  }
  // enqueue_marker always succeeds.
  {
    const std::string Name =
        mangled("enqueue_marker", "9ocl_queuejPKU9CLgeneric12ocl_clkeventPU9CLgenericS0_");
    Lowering L(moduleCallingBuiltin(OpenCLModuleHead, Name, "i32", {"i8*", "i32", "i8*", "i8*"}));
    L.lower();
    ASSERT_TRUE(L.defined(Name)) << L.firstError();
    auto *Ret = cast<ReturnInst>(L.fn(Name)->getEntryBlock().getTerminator());
    EXPECT_TRUE(PatternMatch::match(Ret->getReturnValue(), PatternMatch::m_Zero()));
  }
  // The sampler initialiser gives its argument as the sampler.
  {
    const std::string Name = mangled("__translate_sampler_initializer", "i");
    Lowering L(moduleCallingBuiltin(OpenCLModuleHead, Name, "i8 addrspace(2)*", {"i32"}));
    L.lower();
    ASSERT_TRUE(L.defined(Name)) << L.firstError();
    EXPECT_EQ(L.fn(Name)->getArg(0)->getName(), "samplerVal");
    auto *Ret = cast<ReturnInst>(L.fn(Name)->getEntryBlock().getTerminator());
    // The i32 becomes the pointer itself through inttoptr, so no sampler object is loaded or
    // built.
    EXPECT_TRUE(isa<IntToPtrInst>(Ret->getReturnValue()));
  }
}

// get_global_id is put together from other work-item queries, and lowering it must also settle the
// attributes of the helpers it pulls in.
TEST(GeneralBodiesIR, WorkItemComposition) {
  const std::string Name = mangled("get_global_id", "j");
  Lowering L(moduleCallingBuiltin(OpenCLModuleHead, Name, "i64", {"i32"}));
  L.lower();
  std::vector<std::string> Callees;
  for (Instruction &I : instructions(*L.fn(Name)))
    if (auto *CI = dyn_cast<CallInst>(&I))
      Callees.push_back(getBuiltinIdentifier(CI->getCalledFunction()->getName()).str());
  // Comparing whole lists fixes the order and the number of the calls. The id is group id *
  // enqueued local size + local id + global offset, so one call of each is enough.
  EXPECT_EQ(Callees, (std::vector<std::string>{"get_local_id", "get_enqueued_local_size",
                                               "get_group_id", "get_global_offset"}));
  // Of the three functions looked at here, only get_local_id is forced inline; the composed query
  // and get_global_offset are left to the inliner.
  EXPECT_FALSE(L.fn(Name)->hasFnAttribute(Attribute::AlwaysInline));
  EXPECT_TRUE(L.fn(mangled("get_local_id", "j"))->hasFnAttribute(Attribute::AlwaysInline));
  EXPECT_FALSE(L.fn(mangled("get_global_offset", "j"))->hasFnAttribute(Attribute::AlwaysInline));
  EXPECT_EQ(L.fn(mangled("get_global_offset", "j"))->getArg(0)->getName(), "dimension");
}

// The sizes and ids of one work-group fit in 31 bits, so the sub-group
// queries' arithmetic is marked as not wrapping; the global ids wrap at 2^32,
// and an ND-range record's sizes are whatever its caller wrote: neither may
// be.
TEST(GeneralBodiesIR, OnlyWorkGroupArithmeticIsMarkedNotToWrap) {
  const struct {
    const char *Identifier, *Codes, *Ret;
    std::vector<std::string> Params;
    // True if the arithmetic must carry no-wrap flags. On a value that does wrap, such a flag
    // makes the result poison, so setting it wrongly is worse than leaving it off.
    bool NoWrap;
  } Rows[] = {
      {"get_sub_group_size", "v", "i32", {}, true},
      {"get_sub_group_id", "v", "i32", {}, true},
      {"get_num_sub_groups", "v", "i32", {}, true},
      {"get_enqueued_num_sub_groups", "v", "i32", {}, true},
      {"get_max_sub_group_size", "v", "i32", {}, true},
      {"get_enqueued_local_linear_id", "v", "i64", {}, true},
      {"get_global_id", "j", "i64", {"i32"}, false},
      {"get_global_linear_id", "v", "i64", {}, false},
      {"get_kernel_sub_group_count_for_ndrange", "P7ndrangePv", "i32", {"%ndrange*", "i8*"}, false},
  };
  for (const auto &Row : Rows) {
    const std::string Name = mangled(Row.Identifier, Row.Codes);
    // The bodies may differ with the group mode, so the flags are checked in both.
    for (bool NonUniform : {false, true}) {
      BuiltinsWriterOptions Options;
      Options.nonUniformWorkGroups = NonUniform;
      // The last row passes a %ndrange pointer, so the type has to be in the module's text. Head
      // is a named string because its c_str() is handed on below.
      const std::string Head =
          std::string(OpenCLModuleHead) + "%ndrange = type { i32, [3 x i64] }\n";
      Lowering L(moduleCallingBuiltin(Head.c_str(), Name, Row.Ret, Row.Params), Options);
      L.lower();
      ASSERT_TRUE(L.defined(Name)) << Row.Identifier << " " << L.firstError();
      unsigned Arithmetic = 0;
      for (Instruction &I : instructions(*L.fn(Name))) {
        // Looks at add, sub and mul; other opcodes, such as divisions and comparisons, are passed
        // over.
        if (I.getOpcode() != Instruction::Add && I.getOpcode() != Instruction::Sub &&
            I.getOpcode() != Instruction::Mul)
          continue;
        ++Arithmetic;
        // A count less one is written as an add of -1, which wraps unsigned.
        const bool Decrement = I.getOpcode() == Instruction::Add &&
                               PatternMatch::match(I.getOperand(1), PatternMatch::m_AllOnes());
        // For a count of 5, adding -1 is 5 + 0xffffffff in unsigned terms, which wraps to 4, so
        // the unsigned flag must be absent. As signed it is 5 - 1 with no overflow, so the signed
        // flag is still expected in the next check.
        EXPECT_EQ(I.hasNoUnsignedWrap(), Row.NoWrap && !Decrement)
            << Row.Identifier << ": " << I.getOpcodeName();
        EXPECT_EQ(I.hasNoSignedWrap(), Row.NoWrap) << Row.Identifier << ": " << I.getOpcodeName();
      }
      // Without this, a body with no arithmetic would pass while checking nothing.
      EXPECT_GT(Arithmetic, 0u) << Row.Identifier;
    }
  }
}

// A sub-group query body reads each local size it needs once per dimension,
// however many of its parts use it; where groups are uniform, the group's
// own size is the enqueued one and shares its read.
TEST(GeneralBodiesIR, SubgroupQueriesReadEachSizeOnce) {
  // Enqueued and Actual count the reads of the two local sizes in one body. Three means once per
  // dimension, and the linear id needs two, since (z * Y + y) * X + x never uses the size of the
  // last dimension.
  const struct {
    const char *Identifier;
    bool NonUniform;
    unsigned Enqueued, Actual;
  } Rows[] = {
      {"get_max_sub_group_size", false, 3, 0},
      {"get_max_sub_group_size", true, 3, 0},
      {"get_num_sub_groups", false, 3, 0},
      {"get_num_sub_groups", true, 3, 3},
      {"get_enqueued_num_sub_groups", false, 3, 0},
      {"get_enqueued_num_sub_groups", true, 3, 0},
      {"get_sub_group_size", false, 3, 0},
      {"get_sub_group_size", true, 3, 3},
      {"get_sub_group_id", false, 3, 0},
      {"get_sub_group_id", true, 3, 2},
      {"get_enqueued_local_linear_id", false, 2, 0},
      {"get_enqueued_local_linear_id", true, 2, 0},
  };
  for (const auto &Row : Rows) {
    SCOPED_TRACE(std::string(Row.Identifier) + (Row.NonUniform ? " non-uniform" : " uniform"));
    const std::string Name = mangled(Row.Identifier, "v");
    BuiltinsWriterOptions Options;
    Options.nonUniformWorkGroups = Row.NonUniform;
    Lowering L(moduleCallingBuiltin(OpenCLModuleHead, Name, "i32", {}), Options);
    L.lower();
    ASSERT_TRUE(L.defined(Name)) << L.firstError();
    // Counts direct calls by built-in identifier, so calls that differ only in their mangled codes
    // add up under one name.
    std::map<std::string, unsigned> Reads;
    for (Instruction &I : instructions(*L.fn(Name)))
      if (auto *CI = dyn_cast<CallInst>(&I))
        if (Function *Callee = CI->getCalledFunction())
          ++Reads[getBuiltinIdentifier(Callee->getName()).str()];
    EXPECT_EQ(Reads["::VEM:GetEnqueuedLocalSize"], Row.Enqueued);
    // A name that was never called is missing from the map and reads as 0, which is what the
    // uniform rows expect here.
    EXPECT_EQ(Reads["::VEM:GetActualLocalSize"], Row.Actual);
  }
}

// The matrix handlers refuse functions that are no matrix operation.
TEST(GeneralBodiesIR, MatrixHandlersRefuseOtherFunctions) {
  // Each declaration breaks one rule: an operand that is no matrix, two matrices of different size
  // for an operator or a comparison, a layout conversion from a scalar, and one from a pointer to
  // a matrix of another size than the result.
  const char *IR = R"(
%m2 = type { [2 x <2 x float>] }
%m3 = type { [3 x <3 x float>] }
declare float @scalar_add(float, float)
declare %m2 @mixed_add(%m2, %m3)
declare i1 @mixed_compare(%m2, %m3)
declare %m2 @layout_of_scalar(float)
declare %m2 @layout_narrower(%m3*)
)";
  // The handlers are called directly, since functions with these names would not be found as
  // built-ins.
  const std::pair<const char *, BuiltinHandlerFn> Rows[] = {
      {"scalar_add", writeGL_fadd},
      {"mixed_add", writeGL_fsub},
      {"mixed_compare", writeGL_compare},
      {"layout_of_scalar", writeGL_layoutStd430},
      {"layout_narrower", writeGL_layoutStd430}};
  for (auto [Name, Handler] : Rows) {
    SCOPED_TRACE(Name);
    IRFixture F(IR);
    BuiltinContext C{*F.fn(Name), nullptr, 0, 0, 0, 0, 1};
    Handler(C);
    // A refusing handler must leave the function without a body and name it in the error; a
    // half-written body would no longer be a declaration.
    EXPECT_TRUE(F.fn(Name)->isDeclaration());
    EXPECT_NE(F.firstError().find(Name), std::string::npos) << F.firstError();
  }
}

// The value depends on the element type alone: a vector of floats gives the same scalar as a
// float, while integers, which have no such threshold, give zero.
TEST(GeneralBodiesIR, SmallestNormal) {
  ToolkitFixture F("declare void @f()\n");
  struct Row {
    const char *Type;
    uint64_t Bits;
    bool Signed;
  };
  // The bits are those with an exponent field of 1 and an empty fraction. For half, 0x0400 is 1 <<
  // 10, so the value is 2^(1 - 15) = 2^-14.
  const Row Rows[] = {{"float", 0x00800000u, true},
                      {"<4 x float>", 0x00800000u, true},
                      {"double", 0x0010000000000000ull, true},
                      {"half", 0x0400, true},
                      {"<2 x half>", 0x0400, true},
                      {"i32", 0, false},
                      {"<2 x i16>", 0, false}};
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Type);
    F.run("f", [&](BuiltinGenerator &G) {
      Type *T = F.type(R.Type);
      BuiltinValue V = getSmallestNormal(G, T);
      EXPECT_EQ(V.isSigned(), R.Signed);
      auto *C = cast<Constant>(V.getValue());
      // Integers leave early: their zero keeps the full type, vectors included, and the ConstantFP
      // cast below would fail on it.
      if (T->getScalarType()->isIntegerTy()) {
        EXPECT_EQ(C->getType(), T);
        EXPECT_TRUE(C->isNullValue());
        return;
      }
      // A scalar of the element's format.
      EXPECT_EQ(C->getType(), T->getScalarType());
      // Comparing bit patterns avoids any rounding or printing of such small values, and 64 bits
      // are enough for the widest format listed.
      EXPECT_EQ(cast<ConstantFP>(C)->getValueAPF().bitcastToAPInt().getZExtValue(), R.Bits);
    });
  }
}

// dot_acc_sat picks the accumulating form by the operands' signedness.
TEST(GeneralBodiesIR, DotAccSatPicksBySignedness) {
  // In the mangled codes c is a signed char and h an unsigned one, and S_ repeats the first
  // vector. So Dv4_cDv4_hi is signed times unsigned and must pick the SU form, not its mirror US.
  const std::pair<const char *, const char *> Rows[] = {{"Dv4_cS_i", "VEM::SDotAccSat"},
                                                        {"Dv4_cDv4_hi", "VEM::SUDotAccSat"},
                                                        {"Dv4_hDv4_ci", "VEM::USDotAccSat"},
                                                        {"Dv4_hS_j", "VEM::UDotAccSat"}};
  for (auto [Codes, Callee] : Rows) {
    const std::string Name = mangled("dot_acc_sat", Codes);
    // The IR types are the same in all rows, <4 x i8> twice and an i32, so the choice can come
    // from the mangled codes alone.
    Lowering L(
        moduleCallingBuiltin(OpenCLModuleHead, Name, "i32", {"<4 x i8>", "<4 x i8>", "i32"}));
    L.lower();
    std::vector<CallInst *> Calls;
    for (Instruction &I : instructions(*L.fn(Name)))
      if (auto *CI = dyn_cast<CallInst>(&I))
        Calls.push_back(CI);
    // All calls are collected, not just those to the expected name, so a body that adds a separate
    // dot or saturating add fails here.
    ASSERT_EQ(Calls.size(), 1u) << L.text();
    EXPECT_EQ(getBuiltinIdentifier(Calls[0]->getCalledFunction()->getName()), Callee) << Codes;
  }
}

} // namespace
