// The fragment set-up on small modules: inputs replaced by uniforms or
// constants, the blend constant's place among the uniforms, and the
// classification of sample coordinates.
#include "FragmentProgramFixture.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/raw_ostream.h"

#include <cstring>

using namespace pxc;
using namespace llvm;

namespace {

// Type specifiers as the symbol table stores them; the matching IR type is spelled out separately
// in each module. MissingUniformsAreDeclared ties the two together: an entry with 9 must give a <4
// x float> global there, and one with 6 a float.
constexpr uint32_t Vec2 = 7;
constexpr uint32_t Vec4 = 9;

// Reads of input @@global:v@ in main (and in @helper when asked), stored;
// uniform @@global:u@ beside it unless UniformType is null.
std::string inputModule(const char *InputType, const char *UniformType, bool Helper) {
  // The text is a template: P.withIds must fill in the @@ marks before parsing, so that each
  // global carries the name internalVariableName gives its symbol and the tests can look it up
  // again. The address space sets the two globals apart, 14 for the input and 10 for the uniform.
  std::string T = InputType;
  std::string Text = "@@global:v@ = external addrspace(14) global " + T + "\n";
  if (UniformType)
    Text += "@@global:u@ = external addrspace(10) global " + std::string(UniformType) + "\n";
  Text += "define void @glsl_main(" + T + "* %out) {\n" + "  %x = load " + T + ", " + T +
          " addrspace(14)* @@global:v@\n" + "  store " + T + " %x, " + T + "* %out\n";
  // The call precedes the definition of @helper, which LLVM assembly allows. With it the input is
  // read in two functions, so a replacement that is local to main cannot serve both reads.
  if (Helper)
    Text += "  call void @helper(" + T + "* %out)\n";
  Text += "  ret void\n}\n";
  if (Helper)
    Text += "define void @helper(" + T + "* %out) {\n  %y = load " + T + ", " + T +
            " addrspace(14)* @@global:v@\n  store " + T + " %y, " + T + "* %out\n  ret void\n}\n";
  return Text;
}

// What replaced the input in main's store.
Value *storedInMain(Module &M) {
  // Stores are told apart by their target. A substitution may first fill an alloca or a private
  // global with the shaped value, and that store must be skipped; the store through %out is the
  // one whose pointer is a function argument. Null means main has no such store.
  for (Instruction &I : instructions(*M.getFunction("glsl_main")))
    if (auto *Store = dyn_cast<StoreInst>(&I))
      if (isa<Argument>(Store->getPointerOperand()))
        return Store->getValueOperand();
  return nullptr;
}

// Each case runs one entry on a fresh program and follows the replacement backwards: from the
// value main stores to the load that produced it, to the place that load reads, and for a reshaped
// uniform on to the store that filled the place and the instruction that shaped the value.
TEST(FragmentContextInputs, SubstitutionsByUniform) {
  struct Case {
    const char *name;
    const char *input;
    const char *uniform;
    // Three bits per input component, lowest first, each the index of a uniform component. 0x688
    // is binary 011 010 001 000 and so picks 0, 1, 2, 3 in order; the reordered case packs 1, 0,
    // 3, 2. 0x8 gives 0 then 1. 0x5 asks for component 5 first and 0x3 for component 3, both past
    // a uniform of two components.
    uint32_t swizzle;
    bool helper;
    const char *expect; // "global", "shuffle", "splat", "extract", "tmp" or "error"
  } Cases[] = {
      {"same type, in order", "<4 x float>", "<4 x float>", 0x688, false, "global"},
      {"reordered", "<4 x float>", "<4 x float>", 0x1 | (0 << 3) | (3 << 6) | (2 << 9), false,
       "shuffle"},
      {"scalar into vec2", "<2 x float>", "float", 0, false, "splat"},
      {"z of a vec4", "float", "<4 x float>", 2, false, "extract"},
      {"used outside main", "<2 x float>", "<2 x float>", 0x8, true, "tmp"},
      {"component past the uniform", "<2 x float>", "<2 x float>", 0x5, false, "error"},
      {"component past the uniform, scalar", "float", "<2 x float>", 0x3, false, "error"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.name);
    FragmentProgram P({{"v", Vec4}, {"u", Vec4}});
    // P.State receives only the address of Entry, so Entry and the arrays behind its names stay in
    // the loop body, where they outlast the call that reads them.
    char V[] = "v", U[] = "u";
    FragmentInputSubstitution Entry{V, 7, U, C.swizzle, 0, nullptr};
    P.State.fragmentInputSubstitutionCount = 1;
    P.State.fragmentInputSubstitutions = &Entry;
    // The result is dropped because the call is made for its effect: the uniform has its record
    // before the substitution runs. MissingUniformsAreDeclared leaves this step out and expects
    // the substitution to make the record.
    P.record("u");
    LLVMContext Ctx;
    auto M = parse(Ctx, P.withIds(inputModule(C.input, C.uniform, C.helper)));
    ASSERT_TRUE(M);
    FragmentContextUpdate &Update = P.update(*M);
    bool Stopped = Update.substituteFragmentInputs(*M);
    // verifyModule returns true for a broken module, hence the FALSE. It runs for the error cases
    // too: a refused entry must still leave valid IR behind.
    EXPECT_FALSE(verifyModule(*M, &errs()));
    std::string Expect = C.expect;
    // A refusal shows in three places at once: the return value, the hasError flag and exactly one
    // logged internal error. A substitution that succeeds must leave all three clear.
    EXPECT_EQ(Stopped, Expect == "error");
    EXPECT_EQ(Update.hasError, Expect == "error");
    EXPECT_EQ(P.Log.internalErrors, Expect == "error" ? 1u : 0u);
    // Passing true lets the lookup also return globals with local linkage, which it would
    // otherwise treat as not found.
    GlobalVariable *Input = M->getGlobalVariable(internalVariableName(P.Ids["v"]), true);
    // The input is left without uses (an error leaves it alone).
    ASSERT_TRUE(Input);
    EXPECT_EQ(!Input->use_empty(), Expect == "error");
    if (Expect == "error")
      continue;
    // The uniform is now read as an output of kind 4.
    EXPECT_EQ(P.record("u")->symbol->codegen.outputKind, 4u);
    // The replacement is a load even when nothing has to be reshaped; the cases differ in where
    // its pointer leads. The or_null form covers a main without a matching store, so that the
    // assertion fails instead of the cast crashing.
    auto *Load = dyn_cast_or_null<LoadInst>(storedInMain(*M));
    ASSERT_TRUE(Load);
    Value *Place = Load->getPointerOperand();
    // Equal types and components in order need no copy, so main must load straight from the
    // uniform's own global.
    if (Expect == "global") {
      EXPECT_EQ(Place, M->getGlobalVariable(internalVariableName(P.Ids["u"]), true));
      continue;
    }
    // Types agree and 0x8 is in order here as well, so the read in @helper alone is what rules out
    // the direct form. An alloca of main could not be reached from @helper, whereas a private
    // global of the module can.
    if (Expect == "tmp") {
      auto *Tmp = dyn_cast<GlobalVariable>(Place);
      ASSERT_TRUE(Tmp);
      EXPECT_TRUE(Tmp->getName().startswith("tmp"));
      EXPECT_TRUE(Tmp->hasPrivateLinkage());
      continue;
    }
    ASSERT_TRUE(isa<AllocaInst>(Place));
    StoreInst *Fill = nullptr;
    // The users of the local are its loads and the store that fills it. The loop keeps the last
    // store it meets, so it counts on there being a single fill.
    for (User *User : Place->users())
      if (auto *Store = dyn_cast<StoreInst>(User))
        Fill = Store;
    ASSERT_TRUE(Fill);
    Value *Shaped = Fill->getValueOperand();
    if (Expect == "shuffle") {
      auto *Shuffle = dyn_cast<ShuffleVectorInst>(Shaped);
      ASSERT_TRUE(Shuffle);
      // The mask lists the swizzle's fields in the order they were packed, lowest bits first.
      // Reading them from the top would give 2, 3, 0, 1 instead.
      EXPECT_EQ(Shuffle->getShuffleMask(), makeArrayRef<int>({1, 0, 3, 2}));
    } else if (Expect == "splat") {
      // A scalar reaches both lanes through two chained insertelement instructions. Operand 0 of
      // the second is the vector built by the first, and operand 1 is the inserted scalar, so
      // equal operands 1 mean both lanes hold the same value.
      auto *Second = dyn_cast<InsertElementInst>(Shaped);
      ASSERT_TRUE(Second);
      auto *First = dyn_cast<InsertElementInst>(Second->getOperand(0));
      ASSERT_TRUE(First);
      EXPECT_EQ(First->getOperand(1), Second->getOperand(1));
    } else {
      // A scalar input needs one component, so the swizzle value 2 turns directly into the index
      // of an extractelement and no vector is built.
      auto *Extract = dyn_cast<ExtractElementInst>(Shaped);
      ASSERT_TRUE(Extract);
      EXPECT_EQ(cast<ConstantInt>(Extract->getIndexOperand())->getZExtValue(), 2u);
    }
  }
}

// Entries that carry values have no uniform name, and their fifth member is the number of values,
// where MissingUniformsAreDeclared puts a type specifier. There must be at least as many values as
// the input has components: four values serve a vec2 and the rest go unused, two are refused for a
// vec4, and a null pointer is refused although the count says four.
TEST(FragmentContextInputs, SubstitutionsByConstant) {
  float Values[] = {0.25f, 0.5f, 0.75f, 1.0f};
  struct Case {
    const char *name;
    const char *input;
    uint32_t count;
    bool data;
    bool fails;
  } Cases[] = {
      {"vec4", "<4 x float>", 4, true, false},
      {"vec2 from more", "<2 x float>", 4, true, false},
      {"too few values", "<4 x float>", 2, true, true},
      {"no data", "<4 x float>", 4, false, true},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.name);
    FragmentProgram P({{"v", Vec4}, {"u", Vec2}});
    char V[] = "v";
    FragmentInputSubstitution Entry{V, 6, nullptr, 0, C.count, C.data ? Values : nullptr};
    P.State.fragmentInputSubstitutionCount = 1;
    P.State.fragmentInputSubstitutions = &Entry;
    LLVMContext Ctx;
    auto M = parse(Ctx, P.withIds(inputModule(C.input, "float", false)));
    ASSERT_TRUE(M);
    FragmentContextUpdate &Update = P.update(*M);
    EXPECT_EQ(Update.substituteFragmentInputs(*M), C.fails);
    EXPECT_FALSE(verifyModule(*M, &errs()));
    EXPECT_EQ(P.Log.internalErrors, C.fails ? 1u : 0u);
    if (C.fails)
      continue;
    auto *Load = dyn_cast_or_null<LoadInst>(storedInMain(*M));
    ASSERT_TRUE(Load);
    StoreInst *Fill = nullptr;
    // The constant is not stored to %out directly either: it fills a place that main then loads
    // from, so the test looks for it in the store to that place.
    for (User *User : Load->getPointerOperand()->users())
      if (auto *Store = dyn_cast<StoreInst>(User))
        Fill = Store;
    ASSERT_TRUE(Fill);
    // Element 1 exists in both the vec2 and the vec4 case. Its neighbours are 0.25 and 0.75, so
    // values shifted by one place would show, and 0.5 is exact in binary, which makes the plain
    // equality sound.
    auto *K = dyn_cast<ConstantDataVector>(Fill->getValueOperand());
    ASSERT_TRUE(K);
    EXPECT_EQ(K->getElementAsFloat(1), 0.5f);
  }
}

// A uniform the program does not declare is declared, with the entry's
// type specifier, and one it declares but the translation left without a
// global gets one: each in address space 10 with its records.
TEST(FragmentContextInputs, MissingUniformsAreDeclared) {
  constexpr uint32_t Float = 6;
  struct Case {
    const char *name;
    // Declared refers to the symbol table only. The module has no global for "u" in either case,
    // because inputModule gets a null uniform type below.
    bool declared;          // the program declares "u" (without a global)
    uint32_t typeSpecifier; // the entry's, for a uniform to declare
    const char *input;
    uint32_t swizzle;
    const char *global; // the uniform's global type, or null: refused
  } Cases[] = {
      {"vec4 in order", false, Vec4, "<4 x float>", 0x688, "<4 x float>"},
      {"float into vec2", false, Float, "<2 x float>", 0, "float"},
      {"declared, no global", true, 0, "<4 x float>", 0x688, "<4 x float>"},
      {"a sampler type", false, 41, "<4 x float>", 0x688, nullptr},
      {"no type", false, 0, "<4 x float>", 0x688, nullptr},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.name);
    std::vector<SymbolSpec> Symbols = {{"v", Vec4}};
    if (C.declared)
      Symbols.push_back({"u", Vec4});
    FragmentProgram P(Symbols);
    // The spec gives just a name and a type here, so the storage qualifier is set by hand; the
    // symbol has to be a uniform already when the substitution finds it.
    if (C.declared)
      static_cast<FullySpecifiedType *>(SymTabGetData(P.Table, P.Ids["u"]))->type.storageQualifier =
          GSQ_Uniform;
    char V[] = "v", U[] = "u";
    FragmentInputSubstitution Entry{V, 7, U, C.swizzle, C.typeSpecifier, nullptr};
    P.State.fragmentInputSubstitutionCount = 1;
    P.State.fragmentInputSubstitutions = &Entry;
    LLVMContext Ctx;
    auto M = parse(Ctx, P.withIds(inputModule(C.input, nullptr, false)));
    ASSERT_TRUE(M);
    FragmentContextUpdate &Update = P.update(*M);
    bool Stopped = Update.substituteFragmentInputs(*M);
    EXPECT_FALSE(verifyModule(*M, &errs()));
    // A null global type doubles as the mark of a refused entry, here a sampler type or no type at
    // all. The number of logged errors is left open, unlike in the tests above.
    EXPECT_EQ(Stopped, C.global == nullptr);
    EXPECT_EQ(P.Log.internalErrors > 0, C.global == nullptr);
    if (!C.global)
      continue;
    SymbolId Id = 0;
    // The lookup goes by name because P.Ids was filled from the specs, before the substitution
    // could declare a new symbol. It also yields the id from which the global's name and the
    // record key are built.
    auto *Symbol = static_cast<FullySpecifiedType *>(SymTabFindByName(P.Table, "u", &Id, false));
    ASSERT_TRUE(Symbol);
    EXPECT_EQ(Symbol->type.storageQualifier, uint32_t(GSQ_Uniform));
    // A symbol that was declared beforehand keeps its own type. That is why its entry may carry
    // specifier 0, the value that gets refused when the uniform still has to be declared.
    EXPECT_EQ(Symbol->type.typeSpecifier, C.declared ? Vec4 : C.typeSpecifier);
    EXPECT_EQ(Symbol->codegen.outputKind, 4u);
    GlobalVariable *Uniform = M->getGlobalVariable(internalVariableName(Id), true);
    ASSERT_TRUE(Uniform);
    EXPECT_EQ(Uniform->getAddressSpace(), 10u);
    EXPECT_FALSE(Uniform->hasInitializer());
    // LLVM types belong to a context and each case has its own, so the table cannot hold a type to
    // compare with; the printed form stands in for it.
    std::string Type;
    raw_string_ostream OS(Type);
    Uniform->getValueType()->print(OS);
    EXPECT_EQ(OS.str(), C.global);
    // Its records, as the translation makes them for a uniform.
    std::string Key = makeSymbolKey(Id, false, false);
    EXPECT_TRUE(M->getNamedMetadata(Key));
    TranslatedSymbol *Record = P.Info->find(Key);
    ASSERT_TRUE(Record);
    // The record must point at the very object in the symbol table. With a copy, codegen fields
    // written through one, such as outputKind, would not be seen through the other.
    EXPECT_EQ(Record->symbol, Symbol);
    GlobalVariable *Input = M->getGlobalVariable(internalVariableName(P.Ids["v"]), true);
    ASSERT_TRUE(Input);
    EXPECT_TRUE(Input->use_empty());
  }
}

// An input the program does not have is passed over.
TEST(FragmentContextInputs, UnknownInputIsSkipped) {
  // Apart from the input's name the entry is sound: "u" exists and the swizzle is in order. So the
  // unknown name alone makes it a no-op, which leaves the load of "v" in place and logs nothing.
  FragmentProgram P({{"v", Vec4}, {"u", Vec4}});
  char Missing[] = "missing", U[] = "u";
  FragmentInputSubstitution Entry{Missing, 7, U, 0x688, 0, nullptr};
  P.State.fragmentInputSubstitutionCount = 1;
  P.State.fragmentInputSubstitutions = &Entry;
  LLVMContext Ctx;
  auto M = parse(Ctx, P.withIds(inputModule("<4 x float>", "<4 x float>", false)));
  ASSERT_TRUE(M);
  FragmentContextUpdate &Update = P.update(*M);
  EXPECT_FALSE(Update.substituteFragmentInputs(*M));
  GlobalVariable *Input = M->getGlobalVariable(internalVariableName(P.Ids["v"]), true);
  EXPECT_TRUE(Input && !Input->use_empty());
  EXPECT_EQ(P.Log.internalErrors, 0u);
}

// The order of the globals is part of the test, with the constant last. The vec3 counts as 4 after
// rounding, and the array of two vec4 adds 8, so the running sizes are 4, 8 and 16, all below the
// limit of 100. The constant has two users, an anchor call and a load, so that the loss of one can
// be told from the loss of the other.
const char *const BlendModule = R"(
@@global:a@ = external addrspace(10) global <4 x float>
@@global:b@ = external addrspace(10) global <3 x float>
@@global:c@ = external addrspace(10) global [2 x <4 x float>]
@@global:gl_QZMBlendConstColor@ = external addrspace(10) global <4 x float>
declare void @"VEM::AnchorPtr"(<4 x float> addrspace(10)*)
define void @glsl_main(<4 x float>* %out) {
  call void @"VEM::AnchorPtr"(<4 x float> addrspace(10)* @@global:gl_QZMBlendConstColor@)
  %k = load <4 x float>, <4 x float> addrspace(10)* @@global:gl_QZMBlendConstColor@
  store <4 x float> %k, <4 x float>* %out
  ret void
}
)";

// Without placement only the anchor of the blend constant goes; with it
// the constant moves before the uniform whose rounded size passes the
// limit (4, then 4 + 4 = 8 > 6: before the second), or to the end.
TEST(FragmentContextInputs, BlendConstantPlacement) {
  struct Case {
    const char *name;
    bool blend;
    uint8_t place;
    uint32_t limit;
    const char *before; // the uniform after the constant, "" for the end
    bool anchored;
  } Cases[] = {
      {"no blend state", false, 0, 0, "", false}, {"not placed", true, 0, 6, "", false},
      {"limit 6", true, 1, 6, "b", true},         {"limit 3", true, 1, 3, "a", true},
      {"limit 100", true, 1, 100, "", true},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.name);
    FragmentProgram P({{"a", Vec4}, {"b", Vec4}, {"c", Vec4}, {"gl_QZMBlendConstColor", Vec4}});
    BlendStateInfo Blend{};
    Blend.placeConstant = C.place;
    Blend.constantLimit = C.limit;
    // A null pointer is how the state says there is no blend state. Otherwise it points at the
    // local Blend, which therefore has to live until recordInterfaceInfo is done.
    P.State.blendState = C.blend ? &Blend : nullptr;
    LLVMContext Ctx;
    auto M = parse(Ctx, P.withIds(BlendModule));
    ASSERT_TRUE(M);
    FragmentContextUpdate &Update = P.update(*M);
    Update.recordInterfaceInfo(*M);
    EXPECT_FALSE(verifyModule(*M, &errs()));
    GlobalVariable *Constant =
        M->getGlobalVariable(internalVariableName(P.Ids["gl_QZMBlendConstColor"]), true);
    ASSERT_TRUE(Constant);
    // The read of the constant stays whatever happens to the anchor.
    EXPECT_TRUE(storedInMain(*M));
    bool Anchored = false;
    // The load that feeds %out is a user of the constant too, so only calls count as anchors.
    for (User *U : Constant->users())
      Anchored |= isa<CallInst>(U);
    EXPECT_EQ(Anchored, C.anchored);
    if (!C.place)
      continue;
    // The end of the global list has to be tested before Next is dereferenced, since the constant
    // is the last global when no uniform passes the limit.
    auto Next = std::next(Constant->getIterator());
    std::string Want = *C.before ? internalVariableName(P.Ids[C.before]) : "";
    EXPECT_EQ(Next == M->global_end() ? "" : Next->getName().str(), Want);
  }
}

} // namespace

namespace {

// The text stops inside glsl_main: each case appends its body, the return and the closing brace.
// Values that no body uses do no harm. A sampler is known by its id, passed to sampler_index,
// whose result sits in field 2 of the pair; this chain links a sample call to its symbol.
const char *const ClassificationPrelude = R"(
%pair = type <{ i32, i32, i32 }>
@@global:s@ = external addrspace(10) global %pair
@@global:t@ = external addrspace(10) global %pair
@@global:v_uv@ = external addrspace(14) global <2 x float>
@@global:v_pos@ = external addrspace(14) global <4 x float>
@@global:u_pos@ = external addrspace(10) global <4 x float>
@@global:u_scale@ = external addrspace(10) global <2 x float>
declare i32 @sampler_index(i32)
declare <4 x float> @"VEM::GetFragCoord"()
declare <4 x float> @"VEM::Sample.2D"(%pair, <2 x float>, i32, float)
declare <4 x float> @"VEM::Sample.Proj.2D"(%pair, <2 x float>, i32, float)
declare <4 x float> @"VEM::Sample.LOD.2D"(%pair, <2 x float>, i32, float)
declare <4 x float> @"VEM::Sample.texelFetch.2D"(%pair, <2 x i32>, i32, float, i32, i32, i32, i32)
define void @glsl_main(<4 x float>* %out) {
  %is = call i32 @sampler_index(i32 @@s@)
  %s = insertvalue %pair undef, i32 %is, 2
  %it = call i32 @sampler_index(i32 @@t@)
  %t = insertvalue %pair undef, i32 %it, 2
  %uv = load <2 x float>, <2 x float> addrspace(14)* @@global:v_uv@
  %p = call <4 x float> @"VEM::GetFragCoord"()
  %pxy = shufflevector <4 x float> %p, <4 x float> undef, <2 x i32> <i32 0, i32 1>
  %scale = load <2 x float>, <2 x float> addrspace(10)* @@global:u_scale@
)";

struct ClassificationCase {
  const char *name;
  const char *body; // main's body after the prelude
  bool withQuery;   // "VEM::GetFragCoord" is given
  // Expected codegen.kind, as the cases show it: 2 for a plain read of an input, 3 for an input
  // divided by its w, then scaled and shifted by 0.5, 4 for the window position times a uniform, 5
  // for the integer pixel position, 1 when a sampler has both an input read and a computed
  // coordinate, and 0 otherwise.
  uint32_t kindS, kindT;
  const char *dataS; // null: not checked
};

const char *recordedName(TranslatedSymbol *R) {
  // EXPECT_STREQ tells a null pointer from an empty string, so missing data is mapped to "", which
  // the cases can then expect for kinds 0 and 5.
  return R->symbol->codegen.data ? static_cast<const char *>(R->symbol->codegen.data) : "";
}

// How each sampler's plain calls compute their coordinates.
TEST(FragmentContextInputs, SampleCoordinatesAreClassified) {
  // Several cases come in pairs that differ in one point. Level -0.0 is as plain as 0.0, while 1.0
  // is not, and t then ends at 0 although its own call has level 0. The product is recognised with
  // its operands in either order. The projected input loads v_pos twice, so the variable must
  // match and not the loaded value; the same arithmetic on a uniform gives 0.
  const ClassificationCase Cases[] = {
      {"read of an input",
       "%a = call <4 x float> @\"VEM::Sample.2D\"(%pair %s, <2 x float> %uv, i32 0, float 0.0)\n",
       true, 2, 0, "v_uv"},
      {"a projected call excludes the sampler",
       "%a = call <4 x float> @\"VEM::Sample.2D\"(%pair %s, <2 x float> %uv, i32 0, float 0.0)\n"
       "%b = call <4 x float> @\"VEM::Sample.Proj.2D\"(%pair %s, <2 x float> %uv, i32 0, float "
       "0.0)\n",
       true, 0, 0, ""},
      {"a non-zero offset excludes the sampler",
       "%a = call <4 x float> @\"VEM::Sample.2D\"(%pair %s, <2 x float> %uv, i32 3, float 0.0)\n",
       true, 0, 0, ""},
      {"level 0 is plain",
       "%a = call <4 x float> @\"VEM::Sample.LOD.2D\"(%pair %s, <2 x float> %uv, i32 0, float "
       "-0.0)\n",
       true, 2, 0, "v_uv"},
      {"level 1 excludes every later call of the function",
       "%a = call <4 x float> @\"VEM::Sample.LOD.2D\"(%pair %t, <2 x float> %uv, i32 0, float "
       "0.0)\n"
       "%b = call <4 x float> @\"VEM::Sample.LOD.2D\"(%pair %s, <2 x float> %uv, i32 0, float "
       "1.0)\n",
       true, 0, 0, ""},
      {"integer pixel position",
       "%x = extractelement <4 x float> %p, i32 0\n%y = extractelement <4 x float> %p, i32 1\n"
       "%ix = fptosi float %x to i32\n%iy = fptosi float %y to i32\n"
       "%c0 = insertelement <2 x i32> undef, i32 %ix, i32 0\n"
       "%c = insertelement <2 x i32> %c0, i32 %iy, i32 1\n"
       "%a = call <4 x float> @\"VEM::Sample.texelFetch.2D\"(%pair %s, <2 x i32> %c, i32 0, float "
       "0.0, "
       "i32 0, i32 0, i32 0, i32 0)\n",
       true, 5, 0, ""},
      {"integer pixel position without the query",
       "%x = extractelement <4 x float> %p, i32 0\n%y = extractelement <4 x float> %p, i32 1\n"
       "%ix = fptosi float %x to i32\n%iy = fptosi float %y to i32\n"
       "%c0 = insertelement <2 x i32> undef, i32 %ix, i32 0\n"
       "%c = insertelement <2 x i32> %c0, i32 %iy, i32 1\n"
       "%a = call <4 x float> @\"VEM::Sample.texelFetch.2D\"(%pair %s, <2 x i32> %c, i32 0, float "
       "0.0, "
       "i32 0, i32 0, i32 0, i32 0)\n",
       false, 0, 0, ""},
      {"window position times a uniform",
       "%c = fmul <2 x float> %pxy, %scale\n"
       "%a = call <4 x float> @\"VEM::Sample.2D\"(%pair %s, <2 x float> %c, i32 0, float 0.0)\n"
       "%d = fmul <2 x float> %scale, %pxy\n"
       "%b = call <4 x float> @\"VEM::Sample.2D\"(%pair %t, <2 x float> %d, i32 0, float 0.0)\n",
       true, 4, 4, "u_scale"},
      {"projected input",
       "%v = load <4 x float>, <4 x float> addrspace(14)* @@global:v_pos@\n"
       "%xy = shufflevector <4 x float> %v, <4 x float> undef, <2 x i32> <i32 0, i32 1>\n"
       "%w = load <4 x float>, <4 x float> addrspace(14)* @@global:v_pos@\n"
       "%ww = shufflevector <4 x float> %w, <4 x float> undef, <2 x i32> <i32 3, i32 3>\n"
       "%q = fdiv <2 x float> %xy, %ww\n%h = fmul <2 x float> %q, <float 0.5, float 0.5>\n"
       "%c = fadd <2 x float> %h, <float 0.5, float 0.5>\n"
       "%a = call <4 x float> @\"VEM::Sample.2D\"(%pair %s, <2 x float> %c, i32 0, float 0.0)\n",
       true, 3, 0, "v_pos"},
      {"projected uniform",
       "%v = load <4 x float>, <4 x float> addrspace(10)* @@global:u_pos@\n"
       "%xy = shufflevector <4 x float> %v, <4 x float> undef, <2 x i32> <i32 0, i32 1>\n"
       "%ww = shufflevector <4 x float> %v, <4 x float> undef, <2 x i32> <i32 3, i32 3>\n"
       "%q = fdiv <2 x float> %xy, %ww\n%h = fmul <2 x float> %q, <float 0.5, float 0.5>\n"
       "%c = fadd <2 x float> %h, <float 0.5, float 0.5>\n"
       "%a = call <4 x float> @\"VEM::Sample.2D\"(%pair %s, <2 x float> %c, i32 0, float 0.0)\n",
       true, 0, 0, ""},
      {"an input and a computed coordinate",
       "%a = call <4 x float> @\"VEM::Sample.2D\"(%pair %s, <2 x float> %uv, i32 0, float 0.0)\n"
       "%c = fadd <2 x float> %uv, %uv\n"
       "%b = call <4 x float> @\"VEM::Sample.2D\"(%pair %s, <2 x float> %c, i32 0, float 0.0)\n",
       true, 1, 0, nullptr},
      {"one computed coordinate",
       "%c = fadd <2 x float> %uv, %uv\n"
       "%a = call <4 x float> @\"VEM::Sample.2D\"(%pair %s, <2 x float> %c, i32 0, float 0.0)\n",
       true, 0, 0, ""},
      {"one coordinate for two samplers",
       "%a = call <4 x float> @\"VEM::Sample.2D\"(%pair %s, <2 x float> %uv, i32 0, float 0.0)\n"
       "%b = call <4 x float> @\"VEM::Sample.2D\"(%pair %t, <2 x float> %uv, i32 0, float 0.0)\n",
       true, 2, 2, "v_uv"},
  };
  for (const ClassificationCase &C : Cases) {
    SCOPED_TRACE(C.name);
    FragmentProgram P(
        {{"s"}, {"t"}, {"v_uv", Vec2}, {"v_pos", Vec4}, {"u_pos", Vec4}, {"u_scale", Vec2}});
    // The records are requested before classification, for the samplers and for the variables they
    // may name alike; the expectations below read the kind and data back through them.
    for (const char *Name : {"s", "t", "v_uv", "v_pos", "u_pos", "u_scale"})
      P.record(Name);
    LLVMContext Ctx;
    auto M = parse(Ctx, P.withIds(std::string(ClassificationPrelude) + C.body + "  ret void\n}\n"));
    ASSERT_TRUE(M);
    FragmentContextUpdate &Update = P.update(*M);
    // The module declares the query in every case, and just the argument varies. Without it the
    // pixel position cannot be recognised, and the same body drops from kind 5 to 0.
    Update.classifySampleCoordinates(*M, nullptr,
                                     C.withQuery ? M->getFunction("VEM::GetFragCoord") : nullptr);
    EXPECT_EQ(P.record("s")->symbol->codegen.kind, C.kindS);
    EXPECT_EQ(P.record("t")->symbol->codegen.kind, C.kindT);
    // Kind 1 keeps whichever data came last.
    if (C.dataS) {
      EXPECT_STREQ(recordedName(P.record("s")), C.dataS);
    }
    // Classification changes no code.
    EXPECT_FALSE(verifyModule(*M, &errs()));
  }
}

} // namespace
