// The calls the bodies leave for the writer: callee, operand count, literal
// operands and the callee's attributes. The writer reads them by exactly
// this shape.
#include "LoweringFixture.h"

#include "llvm/IR/Constants.h"

using namespace llvm;
using namespace pxc;
using namespace pxc::test;

namespace {

// An operand index and the integer that operand must hold. The check reads the constant
// sign-extended, so the 128 of the shuffle rows needs an operand wider than i8, where the same
// bits would read as -128.
struct Literal {
  unsigned Operand;
  int64_t Value;
};

// One built-in and the call its lowered body has to contain. The fields down to Params build a
// module that calls the built-in; those from Callee on are what the loop compares. Options stands
// last with a default so that a row may leave it out.
struct ContractRow {
  const char *What;
  const char *Head;
  std::string Builtin;
  std::string Ret;
  std::vector<std::string> Params;
  // Handed to callsTo as spelled. Both the "::VEM:" and the "::VEM::" prefix occur in the table,
  // so a new row has to copy the exact form its body uses.
  const char *Callee;
  unsigned NumOperands;
  // Lists just the operands that must be constants. An operand that is not listed here is not
  // looked at beyond the operand count.
  std::vector<Literal> Literals;
  // Attributes that must be present. Further attributes on the callee pass unnoticed, and an empty
  // list does not demand that there are none.
  std::vector<Attribute::AttrKind> Attrs;
  BuiltinsWriterOptions Options = {};
};

// Renders the function-level attributes alone, without those of the return value or the
// parameters, for the failure message of the attribute check.
std::string attrsText(const Function &F) {
  return F.getAttributes().getAsString(AttributeList::FunctionIndex);
}

TEST(PseudoCallContract, Table) {
  // These attributes limit what LLVM passes may do with a call: convergent forbids making it
  // depend on further control flow, noduplicate forbids cloning it, and readnone allows equal
  // calls to be merged. A lost attribute could therefore change a kernel long after the body was
  // lowered.
  const Attribute::AttrKind ReadNone = Attribute::ReadNone, Convergent = Attribute::Convergent,
                            NoDuplicate = Attribute::NoDuplicate;
  // Used by two rows. With the flag set, get_local_size has to switch from GetEnqueuedLocalSize to
  // GetActualLocalSize, while get_enqueued_local_size has to stay with GetEnqueuedLocalSize.
  BuiltinsWriterOptions NonUniform;
  NonUniform.nonUniformWorkGroups = true;
  // A row names one callee and not the whole body: the diagonal quad swap is checked for its
  // shuffle call, the vertical one for its GetInstanceNum call. Neighbouring rows often differ in
  // one literal that selects the behaviour. The two half stores, for example, differ only in
  // operand 3, which is 0 for nearest and 1 for toward zero.
  const ContractRow Rows[] = {
      {"signed abs", OpenCLModuleHead, mangled("abs", "i"), "i32", {"i32"}, "::VEM:abs", 1, {}, {}},
      {"packed unsigned dot",
       OpenCLModuleHead,
       mangled("VEM::UDot", "jj"),
       "i32",
       {"i32", "i32"},
       "VEM::DotU8",
       3,
       {{2, 0}},
       {}},
      {"half store, nearest",
       OpenCLModuleHead,
       mangled("vstore_half", "fmPU8CLglobalDh"),
       "void",
       {"float", "i64", "half addrspace(1)*"},
       "::VEM:packToHalf",
       4,
       {{1, 9}, {2, 0}, {3, 0}},
       {ReadNone}},
      {"half store, toward zero",
       OpenCLModuleHead,
       mangled("vstore_half_rtz", "fmPU8CLglobalDh"),
       "void",
       {"float", "i64", "half addrspace(1)*"},
       "::VEM:packToHalf",
       4,
       {{1, 9}, {2, 0}, {3, 1}},
       {ReadNone}},
      {"work dimension",
       OpenCLModuleHead,
       mangled("get_work_dim", "v"),
       "i32",
       {},
       "::VEM:GetWorkDim",
       0,
       {},
       {ReadNone}},
      {"global size",
       OpenCLModuleHead,
       mangled("get_global_size", "j"),
       "i64",
       {"i32"},
       "::VEM:GetGlobalSize",
       1,
       {},
       {ReadNone}},
      {"global offset",
       OpenCLModuleHead,
       mangled("get_global_offset", "j"),
       "i64",
       {"i32"},
       "::VEM:GetGlobalOffset",
       1,
       {},
       {ReadNone}},
      {"group count",
       OpenCLModuleHead,
       mangled("get_num_groups", "j"),
       "i64",
       {"i32"},
       "::VEM:GetNumGroups",
       1,
       {},
       {ReadNone}},
      {"local size, uniform groups",
       OpenCLModuleHead,
       mangled("get_local_size", "j"),
       "i64",
       {"i32"},
       "::VEM:GetEnqueuedLocalSize",
       1,
       {},
       {ReadNone}},
      {"local size, non-uniform groups",
       OpenCLModuleHead,
       mangled("get_local_size", "j"),
       "i64",
       {"i32"},
       "::VEM:GetActualLocalSize",
       1,
       {},
       {ReadNone},
       NonUniform},
      {"enqueued local size",
       OpenCLModuleHead,
       mangled("get_enqueued_local_size", "j"),
       "i64",
       {"i32"},
       "::VEM:GetEnqueuedLocalSize",
       1,
       {},
       {ReadNone},
       NonUniform},
      {"local id",
       OpenCLModuleHead,
       mangled("get_local_id", "j"),
       "i64",
       {"i32"},
       "llvm.zyt.ugetlocalid",
       1,
       {},
       {}},
      {"group id",
       OpenCLModuleHead,
       mangled("get_group_id", "j"),
       "i64",
       {"i32"},
       "llvm.zyt.ugetgroupid",
       1,
       {},
       {}},
      {"shuffle",
       OpenCLModuleHead,
       mangled("sub_group_shuffle", "ij"),
       "i32",
       {"i32", "i32"},
       "::VEM::subgroupShuffle",
       3,
       {{2, 128}},
       {Convergent}},
      {"shuffle xor, GLSL",
       GLSLModuleHead,
       mangled("VEM::subgroup_shuffle_xor", "fj"),
       "float",
       {"float", "i32"},
       "::VEM::subgroupShuffleXor",
       3,
       {{2, 128}},
       {Convergent}},
      {"shuffle up",
       OpenCLModuleHead,
       mangled("sub_group_shuffle_up", "ij"),
       "i32",
       {"i32", "i32"},
       "::VEM::subgroupShuffleUp",
       3,
       {{2, 128}},
       {Convergent}},
      {"shuffle down",
       OpenCLModuleHead,
       mangled("sub_group_shuffle_down", "ij"),
       "i32",
       {"i32", "i32"},
       "::VEM::subgroupShuffleDown",
       3,
       {{2, 128}},
       {Convergent}},
      {"quad swap",
       GLSLModuleHead,
       mangled("VEM::subgroup_quadswap_diagonal", "f"),
       "float",
       {"float"},
       "::VEM::subgroupShuffle",
       3,
       {{2, 0}},
       {Convergent}},
      {"instance number",
       GLSLModuleHead,
       mangled("VEM::subgroup_quadswap_vertical", "f"),
       "float",
       {"float"},
       "::VEM::GetInstanceNum",
       0,
       {},
       {ReadNone}},
      {"quad broadcast",
       GLSLModuleHead,
       mangled("VEM::subgroup_quad_broadcast", "fj"),
       "float",
       {"float", "i32"},
       "::VEM::subgroupBroadcastClustered",
       3,
       {{2, 4}},
       {Convergent}},
      {"sub-group local id",
       OpenCLModuleHead,
       mangled("get_sub_group_local_id", "v"),
       "i32",
       {},
       "::VEM::GetInstanceNumForSubgroup",
       0,
       {},
       {ReadNone}},
      {"ballot",
       OpenCLModuleHead,
       mangled("sub_group_ballot", "i"),
       "<4 x i32>",
       {"i32"},
       "::VEM::subgroupBallot",
       1,
       {},
       {Convergent}},
      {"broadcast",
       OpenCLModuleHead,
       mangled("sub_group_broadcast", "im"),
       "i32",
       {"i32", "i64"},
       "::VEM::subgroupBroadcast",
       2,
       {},
       {Convergent}},
      {"reduction",
       OpenCLModuleHead,
       mangled("sub_group_reduce_add", "i"),
       "i32",
       {"i32"},
       "::VEM::subgroupReduceAdd",
       1,
       {},
       {Convergent}},
      {"inclusive scan",
       OpenCLModuleHead,
       mangled("sub_group_scan_inclusive_max", "i"),
       "i32",
       {"i32"},
       "::VEM::subgroupInclusiveMax",
       1,
       {},
       {Convergent}},
      {"clustered reduction",
       OpenCLModuleHead,
       mangled("sub_group_clustered_reduce_or", "ij"),
       "i32",
       {"i32", "i32"},
       "::VEM::subgroupClusteredReduceOr",
       2,
       {},
       {Convergent}},
      {"work-group barrier",
       OpenCLModuleHead,
       mangled("work_group_barrier", "ji"),
       "void",
       {"i32", "i32"},
       "barrier",
       1,
       {},
       {NoDuplicate, Convergent}},
      {"sub-group barrier",
       OpenCLModuleHead,
       mangled("sub_group_barrier", "j"),
       "void",
       {"i32"},
       "mem_fence",
       1,
       {},
       {NoDuplicate, Convergent}},
      {"event wait",
       OpenCLModuleHead,
       mangled("wait_group_events", "iP9ocl_event"),
       "void",
       {"i32", "i8*"},
       "barrier",
       1,
       {{0, 1}},
       {NoDuplicate, Convergent}},
      {"async copy",
       OpenCLModuleHead,
       mangled("async_work_group_copy", "PU7CLlocaliPU8CLglobalKimP9ocl_event"),
       "i8*",
       {"i32 addrspace(3)*", "i32 addrspace(1)*", "i64", "i8*"},
       "llvm.zyt.asynccopy",
       3,
       {},
       {}},
      {"generic to global",
       OpenCLModuleHead,
       mangled("__to_global", "PU9CLgenericv"),
       "i8 addrspace(1)*",
       {"i8 addrspace(4)*"},
       "::VEM:GetPointerAddressSpace",
       1,
       {},
       {ReadNone}},
  };
  // Each row is lowered in a module of its own, so options and declarations do not carry over from
  // one row to the next. The ASSERT checks leave the whole test, and the rows after a failing one
  // are then not run.
  for (const ContractRow &R : Rows) {
    SCOPED_TRACE(R.What);
    Lowering L(moduleCallingBuiltin(R.Head, R.Builtin, R.Ret, R.Params), R.Options);
    L.lower();
    // An EXPECT, so that a built-in without a body still reaches the call check below, which
    // prints the module text.
    EXPECT_TRUE(L.defined(R.Builtin)) << L.firstError();
    std::vector<CallInst *> Calls = L.callsTo(R.Callee);
    // Has to stop the test, because front() on an empty vector is undefined.
    ASSERT_FALSE(Calls.empty()) << L.text();
    // Only the first call to the callee is compared. If a body calls it several times, the later
    // calls are not checked.
    CallInst *CI = Calls.front();
    Function *Callee = CI->getCalledFunction();
    // The callee must have no body in the module, since it is the writer that gives the call its
    // meaning.
    EXPECT_TRUE(Callee->isDeclaration());
    EXPECT_EQ(CI->arg_size(), R.NumOperands) << L.text();
    for (const Literal &Lit : R.Literals) {
      // A wrong operand count has already been reported above. Skipping here keeps getArgOperand
      // within its range, so the remaining checks of the row still run.
      if (Lit.Operand >= CI->arg_size())
        continue;
      // The cast yields null for anything but an integer constant, such as an argument or a
      // computed value. It is not enough that the operand would evaluate to the right number at
      // run time; the constant itself must stand in the call.
      auto *C = dyn_cast<ConstantInt>(CI->getArgOperand(Lit.Operand));
      ASSERT_TRUE(C) << "operand " << Lit.Operand << " is no constant\n" << L.text();
      EXPECT_EQ(C->getSExtValue(), Lit.Value) << "operand " << Lit.Operand;
    }
    // Read from the callee's declaration. An attribute placed on the call instruction alone does
    // not satisfy this check.
    for (Attribute::AttrKind A : R.Attrs)
      EXPECT_TRUE(Callee->hasFnAttribute(A))
          << Attribute::getNameFromAttrKind(A).str() << " missing: " << attrsText(*Callee);
  }
}

// The overload suffixes of the target intrinsics the bodies call.
TEST(PseudoCallContract, IntrinsicOverloads) {
  // Intrinsic is the full name with its overload suffix, which is the part under test.
  struct Row {
    std::string Builtin, Ret;
    std::vector<std::string> Params;
    const char *Intrinsic;
  };
  // The suffix shows how a body treats vectors. The clz of <4 x i8> must use the scalar i8 form,
  // while mul_hi of two <2 x i32> must pass whole vectors as v2i32. The name for dot carries two
  // suffixes, the f32 result and then the v4f32 operands. In the parameter codes, S_ repeats the
  // vector type before it, as in Itanium mangling.
  const Row Rows[] = {
      {mangled("clz", "i"), "i32", {"i32"}, "llvm.zyt.ftb.i32"},
      {mangled("clz", "Dv4_c"), "<4 x i8>", {"<4 x i8>"}, "llvm.zyt.ftb.i8"},
      {mangled("rotate", "mm"), "i64", {"i64", "i64"}, "llvm.zyt.rotate.i64"},
      {mangled("mul_hi", "Dv2_jS_"),
       "<2 x i32>",
       {"<2 x i32>", "<2 x i32>"},
       "llvm.zyt.umulh.v2i32"},
      {mangled("dot", "Dv4_fS_"),
       "float",
       {"<4 x float>", "<4 x float>"},
       "llvm.zyt.dot.f32.v4f32"},
      {mangled("cross", "Dv3_fS_"),
       "<3 x float>",
       {"<3 x float>", "<3 x float>"},
       "llvm.zyt.cross.v3f32"},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Builtin);
    Lowering L(moduleCallingBuiltin(OpenCLModuleHead, R.Builtin, R.Ret, R.Params));
    L.lower();
    // Looks for the intrinsic in the module and does not inspect a call or its operands. As an
    // EXPECT it lets the other rows run after a failure.
    EXPECT_NE(L.fn(R.Intrinsic), nullptr) << L.text();
  }
}

} // namespace
