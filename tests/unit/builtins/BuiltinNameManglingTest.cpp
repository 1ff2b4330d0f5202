/*
 * Checks how built-in names are mangled from LLVM types and how the identifier is taken back out
 * of a mangled name. The first tests turn single types into text through the fixture's mangle(),
 * both for types that have a mangling and for types that have none. The next ones build whole
 * names and feed them to the demangler, which must return what went in. The last two need no LLVM
 * types: they give the demangler hand-written names, malformed ones included, and names cut off at
 * each possible length.
 */
#include "builtins/core/BuiltinNameMangling.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;

namespace {

// gtest builds a new fixture object for each test, so each test has a context of its own. A struct
// name created in one test therefore cannot clash with another test's and be given a suffix, which
// matters where the expected text contains the name.
class BuiltinMangling : public ::testing::Test {
protected:
  // Must stay the first member: members are initialized in the order of declaration, and the types
  // below are created in this context and owned by it.
  LLVMContext Ctx;
  Type *I1 = Type::getInt1Ty(Ctx);
  Type *I8 = Type::getInt8Ty(Ctx);
  Type *I16 = Type::getInt16Ty(Ctx);
  Type *I32 = Type::getInt32Ty(Ctx);
  Type *I64 = Type::getInt64Ty(Ctx);
  Type *Half = Type::getHalfTy(Ctx);
  Type *Float = Type::getFloatTy(Ctx);
  Type *Double = Type::getDoubleTy(Ctx);
  Type *Void = Type::getVoidTy(Ctx);

  // The pointee is part of the type, and the expected texts depend on it: a pointer to float gives
  // "Pf".
  PointerType *ptr(Type *Pointee, unsigned AS = 0) { return PointerType::get(Pointee, AS); }
  Type *vec(Type *Elt, unsigned N) { return FixedVectorType::get(Elt, N); }

  // The text of one parameter, or "<none>" when it has no mangling.
  std::string mangle(Type *T, bool IsSigned) {
    // Starts empty, so whatever is in it after the call was written by the mangler.
    std::string Text;
    raw_string_ostream OS(Text);
    bool Ok = mangleBuiltinParam(OS, {T, IsSigned});
    OS.flush();
    // The emptiness check matters for nested types. A global pointer to a 128-bit integer fails
    // only at the pointee, when a prefix for the pointer may already have been produced.
    if (!Ok) {
      EXPECT_EQ(Text, "") << "a failed mangling must leave no partial text";
      return "<none>";
    }
    return Text;
  }
};

// One row per kind of type, with the exact text expected. IsSigned picks the letter of an integer,
// "i" or "j" for 32 bits, while floating-point types and i1 give the same letter either way.
TEST_F(BuiltinMangling, ParamTable) {
  // A function type is written as "F", the result, the parameters and "E". An empty parameter list
  // is written as "v", so void() gives "FvvE", and i32(float, i32) gives "FjfjE".
  FunctionType *VoidFn = FunctionType::get(Void, false);
  FunctionType *IntFn = FunctionType::get(I32, {Float, I32}, false);
  // An identified struct is written as the length of its name and the name, here 16 characters.
  // The two literal structs have no name and list their elements, with "[" as the opening bracket
  // when not packed and "<" when packed.
  StructType *Named = StructType::create(Ctx, "opencl.image2d_t");
  StructType *Literal = StructType::get(Ctx, {I32, Float}, /*isPacked=*/false);
  StructType *Packed = StructType::get(Ctx, {I8, I16}, /*isPacked=*/true);

  struct Case {
    Type *T;
    bool IsSigned;
    const char *Expected;
  };
  // Numbers in front of a qualifier count its characters: "CLglobal" has 8, giving "U8CLglobal",
  // and address space 12 gives "AS12" with 4, hence "U4AS12". A pointer to a function has
  // "U13block_pointer" in place of "P", followed by the qualifier of its address space.
  const std::vector<Case> Cases = {
      {Half, true, "Dh"},
      {Float, false, "f"},
      {Double, true, "d"},
      {I1, true, "b"},
      {I1, false, "b"},
      {I8, true, "c"},
      {I8, false, "h"},
      {I16, true, "s"},
      {I16, false, "t"},
      {I32, true, "i"},
      {I32, false, "j"},
      {I64, true, "l"},
      {I64, false, "m"},
      // Address-space qualifiers.
      {ptr(Float), true, "Pf"},
      {ptr(Float, 1), true, "PU8CLglobalf"},
      {ptr(Float, 2), true, "PU10CLconstantf"},
      {ptr(Float, 3), true, "PU7CLlocalf"},
      {ptr(Float, 4), true, "PU9CLgenericf"},
      {ptr(Float, 5), true, "PU3AS5f"},
      {ptr(Float, 12), true, "PU4AS12f"},
      {ptr(Float, 123456), true, "PU8AS123456f"},
      // The flag reaches the integers inside compound types.
      {vec(I8, 4), false, "Dv4_h"},
      {vec(I32, 16), true, "Dv16_i"},
      {ArrayType::get(Float, 3), true, "A3_f"},
      {ArrayType::get(I16, 0), false, "A0_t"},
      {ptr(vec(I32, 4), 1), false, "PU8CLglobalDv4_j"},
      {ptr(ptr(I64, 3), 1), true, "PU8CLglobalPU7CLlocall"},
      // Function types mangle their own types unsigned.
      {VoidFn, true, "FvvE"},
      {IntFn, true, "FjfjE"},
      {ptr(VoidFn), true, "U13block_pointerFvvE"},
      {ptr(IntFn, 4), true, "U13block_pointerU9CLgenericFjfjE"},
      // Structs.
      {Named, true, "16opencl.image2d_t"},
      {ptr(Named, 1), true, "PU8CLglobal16opencl.image2d_t"},
      {Literal, true, "[if>"},
      {Literal, false, "[jf>"},
      {Packed, false, "<ht>"},
      {StructType::get(Ctx), true, "[>"},
  };
  for (const Case &C : Cases) {
    std::string TypeText;
    // The temporary stream is destroyed at the end of the statement, so TypeText is complete when
    // the message below reads it.
    raw_string_ostream(TypeText) << *C.T;
    EXPECT_EQ(mangle(C.T, C.IsSigned), C.Expected) << TypeText << " signed=" << C.IsSigned;
  }
}

TEST_F(BuiltinMangling, TypesWithoutManglingGiveNoText) {
  // Covers a null type, integer widths without a letter (3, 7, 24, 128), and types that fail only
  // at an inner type. The struct of i32 and i7, for example, has an element that mangles before
  // the one that does not.
  const std::vector<Type *> Unmangled = {
      nullptr,
      Void,
      Type::getIntNTy(Ctx, 128),
      Type::getIntNTy(Ctx, 24),
      Type::getFP128Ty(Ctx),
      Type::getBFloatTy(Ctx),
      ScalableVectorType::get(Float, 4),
      StructType::create(Ctx), // identified but unnamed
      // Failures nested inside a type that starts to mangle.
      ptr(Type::getIntNTy(Ctx, 128), 1),
      vec(Type::getIntNTy(Ctx, 128), 2),
      ArrayType::get(Type::getFP128Ty(Ctx), 2),
      StructType::get(Ctx, {I32, Type::getIntNTy(Ctx, 7)}),
      FunctionType::get(Type::getIntNTy(Ctx, 128), false),
      ptr(FunctionType::get(Void, {Type::getIntNTy(Ctx, 3)}, false)),
  };
  for (Type *T : Unmangled)
    EXPECT_EQ(mangle(T, true), "<none>");
}

// The number after "_Z" counts the identifier with its "l:" prefix, so "l:transpose" gets 11. An
// empty parameter list adds nothing, not even a "v", unlike inside a function type.
TEST_F(BuiltinMangling, NameAppendsEveryParamInFull) {
  EXPECT_EQ(mangleBuiltinName("min", {{I32, true}, {I32, true}}), "_Z3minii");
  EXPECT_EQ(mangleBuiltinName("min", {{I32, false}, {I32, false}}), "_Z3minjj");
  // No substitutions: a repeated parameter is written again.
  Type *V4F = vec(Float, 4);
  EXPECT_EQ(mangleBuiltinName("clamp", {{V4F, true}, {V4F, true}, {V4F, true}}),
            "_Z5clampDv4_fDv4_fDv4_f");
  EXPECT_EQ(mangleBuiltinName("barrier", {}), "_Z7barrier");
  EXPECT_EQ(mangleBuiltinName("l:transpose", {{V4F, true}}), "_Z11l:transposeDv4_f");

  // Starts as false and is true after the first call, so each of the two checks sees a value that
  // its own call had to change.
  bool All = false;
  EXPECT_EQ(mangleBuiltinName("f", {{I32, true}, {Float, true}}, &All), "_Z1fif");
  EXPECT_TRUE(All);
  // A parameter without a mangling is left out and the ones after it are still written. The text
  // equals that of the two-parameter call above, and only All tells the two apart.
  EXPECT_EQ(
      mangleBuiltinName("f", {{I32, true}, {Type::getIntNTy(Ctx, 128), true}, {Float, true}}, &All),
      "_Z1fif");
  EXPECT_FALSE(All);
}

TEST_F(BuiltinMangling, DemangleRecoversWhatManglingBuilt) {
  // Relaxed says that Name starts with "l:", which the demangler strips and reports through its
  // flag.
  struct Case {
    const char *Name;
    std::vector<BuiltinParam> Params;
    bool Relaxed;
  };
  const std::vector<Case> Cases = {
      {"sqrt", {{Float, true}}, false},
      {"atomic_add", {{ptr(I32, 1), false}, {I32, false}}, false},
      {"l:transpose", {{vec(Float, 4), true}}, true},
      {"enqueue_kernel", {{ptr(FunctionType::get(Void, false), 4), true}}, false},
      {"a_very_long_builtin_name_to_need_two_digits", {}, false},
  };
  for (const Case &C : Cases) {
    const std::string Mangled = mangleBuiltinName(C.Name, C.Params);
    const StringRef Ident = StringRef(C.Name).drop_front(C.Relaxed ? 2 : 0);
    // Set to the opposite of the expected value, so a call that leaves the flag untouched fails
    // the check.
    bool Relaxed = !C.Relaxed;
    EXPECT_EQ(demangleBuiltinName(Mangled, false, &Relaxed), Ident) << Mangled;
    // Asking for the whole rest drops "l:" as well: "_Z11l:transposeDv4_f" gives "transposeDv4_f",
    // which is where find() locates the bare identifier.
    EXPECT_EQ(Relaxed, C.Relaxed) << Mangled;
    // The whole rest is the identifier followed by the parameters.
    EXPECT_EQ(demangleBuiltinName(Mangled, true), Mangled.substr(Mangled.find(Ident.str())))
        << Mangled;
  }
}

// A name that is not a well-formed mangled built-in name comes back unchanged, with the relaxed
// flag cleared and whichever form of the rest is asked for.
TEST(BuiltinDemangling, Table) {
  struct Case {
    const char *Name;
    bool WholeRest;
    const char *Expected; // null: the name itself
    bool Relaxed;
  };
  // The length decides where the identifier ends: "_Z1ab" gives "a" and leaves "b" to the
  // parameters. In "_Z2l:f" nothing is left after "l:", and in "_Z1l:f" the length does not cover
  // the prefix. The two lengths marked 2^64 + 1 and 2^32 + 1 would wrap to 1 in an integer of that
  // width and wrongly give "a", so the demangler has to notice the overflow.
  const Case Cases[] = {
      {"_Z4sqrtf", false, "sqrt", false},
      {"_Z4sqrtf", true, "sqrtf", false},
      {"_Z4sqrt", false, "sqrt", false}, // identifier up to the very end
      {"_Z11l:transposeDv4_f", false, "transpose", true},
      {"_Z11l:transposeDv4_f", true, "transposeDv4_f", true},
      {"_Z6l:modff", false, "modf", true},
      {"_Z1ab", false, "a", false},
      {"_Z3l:xf", false, "x", true},
      // Not mangled built-in names.
      {"_ZL5ident", false, nullptr, false},
      {"_ZL5ident", true, nullptr, false},
      {"foo", false, nullptr, false},
      {"foo", true, nullptr, false},
      {"", false, nullptr, false},
      {"_Z", false, nullptr, false},
      {"_Z4", false, nullptr, false},
      {"_Z4", true, nullptr, false},
      {"_Z12", false, nullptr, false},
      {"_Zabc", false, nullptr, false},
      {"__Z4sqrtf", false, nullptr, false},
      {"Z4sqrtf", false, nullptr, false},
      // Malformed lengths: empty identifier, "l:" not fitting in the length.
      {"_Z0f", false, nullptr, false},
      {"_Z0f", true, nullptr, false},
      {"_Z2l:f", false, nullptr, false},
      {"_Z1l:f", false, nullptr, false},
      // Lengths running past the end or overflowing any integer width.
      {"_Z5sqrt", false, nullptr, false},
      {"_Z5sqrt", true, nullptr, false},
      {"_Z99999999999999999999999999sqrtf", false, nullptr, false},
      {"_Z18446744073709551617ab", false, nullptr, false}, // 2^64 + 1
      {"_Z4294967297ab", false, nullptr, false},           // 2^32 + 1
      {"_Z15l:tooLongForIt", false, nullptr, false},
  };
  for (const Case &C : Cases) {
    bool Relaxed = true; // must be cleared unless set by the name
    StringRef Result = demangleBuiltinName(C.Name, C.WholeRest, &Relaxed);
    EXPECT_EQ(Result, C.Expected ? StringRef(C.Expected) : StringRef(C.Name))
        << C.Name << " wholeRest=" << C.WholeRest;
    EXPECT_EQ(Relaxed, C.Relaxed) << C.Name;
  }
}

// The demangler reads names from modules: every prefix of a valid name must
// give a view inside the name (run under the sanitizers to catch over-reads).
TEST(BuiltinDemangling, ResultIsAlwaysAViewIntoTheName) {
  // One relaxed name, one plain name and one run of digits too large for any integer type. Their
  // prefixes end inside "_Z", inside the length, inside the identifier and inside the parameters.
  for (const std::string Full : {"_Z11l:transposeDv4_f", "_Z11atomic_xchgPU8CLglobalVii",
                                 "_Z123456789012345678901234567890x"}) {
    for (size_t Len = 0; Len <= Full.size(); ++Len) {
      // A buffer of exactly Len bytes, so reading past it is a heap overflow.
      std::vector<char> Buffer(Full.begin(), Full.begin() + Len);
      // Pointer and size only, with no terminating null behind the characters, so code that relies
      // on one would read past the buffer.
      StringRef Name(Buffer.data(), Buffer.size());
      for (bool WholeRest : {false, true}) {
        StringRef Result = demangleBuiltinName(Name, WholeRest);
        // An empty result holds no characters to read, so where it points is not checked. The
        // prefix of length 0 is such a case, as the name itself is empty.
        if (Result.empty())
          continue;
        EXPECT_GE(Result.data(), Name.data()) << Full.substr(0, Len);
        EXPECT_LE(Result.data() + Result.size(), Name.data() + Name.size()) << Full.substr(0, Len);
      }
    }
  }
}

} // namespace
