//===- BuiltinSignature.cpp - Reading a built-in's mangled signature ------===//

#include "builtins/core/BuiltinSignature.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

// Element counts beyond this are not read.
static constexpr size_t MaxCount = 1u << 24;

// Reads a decimal number from the front of Text; a value past Limit
// saturates at Limit, so no digit string can overflow.
static size_t readLength(StringRef &Text, size_t Limit) {
  // Limit + 1 is the "too large" answer, so callers detect it with N > Limit. With Limit 5, "123"
  // goes 1, 12, then 6, and 6 is returned. The digits past that point are still consumed, and no
  // digits at all reads as 0.
  size_t N = 0;
  while (!Text.empty() && isDigit(Text.front())) {
    N = N > Limit ? Limit + 1 : N * 10 + (Text.front() - '0');
    Text = Text.drop_front();
  }
  return std::min(N, Limit + 1);
}

// For "_Z3fooi", Rest is "fooi" after the length, so J is 7 - 4 = 3, Identifier is "foo" and
// IdentifierEnd is 6, where the parameter codes begin. Each early return leaves Identifier as the
// whole name and IdentifierEnd at 0, which parseParams() takes as nothing to parse.
BuiltinSignature::BuiltinSignature(const Module *M, StringRef Name)
    : M(M), Name(Name), Identifier(Name) {
  if (Name.size() < 2 || !Name.startswith("_Z"))
    return;
  StringRef Rest = Name.drop_front(2);
  if (Rest.startswith("L"))
    Rest = Rest.drop_front();
  if (Rest.empty())
    return;
  StringRef Digits = Rest;
  size_t L = readLength(Rest, Name.size());
  if (Rest.empty())
    return; // digits up to the end
  (void)Digits;
  size_t J = Name.size() - Rest.size();
  Identifier = Rest.take_front(L);
  // A length running past the name is clamped to one past its size, a value parseParams() rejects,
  // so drop_front is never asked for more than there is.
  IdentifierEnd = static_cast<unsigned>(std::min(J + L, Name.size() + 1));
}

void BuiltinSignature::fail(StringRef What) {
  // The first failure keeps its text; later ones are usually its consequences. ErrorText only
  // refers to What, so pass string literals.
  if (!Error)
    ErrorText = What;
  Error = true;
}

ArrayRef<BuiltinParam> BuiltinSignature::params() {
  if (!Parsed)
    parseParams();
  return Params;
}

bool BuiltinSignature::isParamSigned(unsigned I) {
  ArrayRef<BuiltinParam> P = params();
  return I < P.size() ? P[I].isSigned : true;
}

void BuiltinSignature::parseParams() {
  // Set before any return, so that a name without parameters is not parsed again on each query.
  Parsed = true;
  if (IdentifierEnd == 0 || IdentifierEnd > Name.size())
    return;
  StringRef Text = Name.drop_front(IdentifierEnd);
  while (!Text.empty() && !Error) {
    size_t Before = Text.size();
    // parseParam() finishes before the push, so a substitution inside this parameter sees only the
    // earlier ones. A parameter that fails is still pushed, and "v" alone gives one descriptor of
    // void type.
    Params.push_back(parseParam(Text));
    if (Text.size() == Before) {
      fail("unreadable parameter text");
      break;
    }
  }
}

// The address space of a pointer qualifier at the front of Text, consumed;
// -1 (nothing consumed) when there is none.
static int readQualifier(StringRef &Text) {
  static const struct {
    StringLiteral Text;
    int AS;
  } Known[] = {{"U8CLglobal", 1},
               {"U10CLconstant", 2},
               {"U7CLlocal", 3},
               {"U9CLgeneric", 4},
               {"U9CLprivate", 0}};
  for (const auto &K : Known)
    if (Text.startswith(K.Text)) {
      Text = Text.drop_front(K.Text.size());
      return K.AS;
    }
  if (!Text.startswith("U"))
    return -1;
  // Handles the numbered form: for "U3AS1", Len is 3, T is "AS1" and Num is "1", giving space 1.
  // Text is assigned only once everything has matched, which keeps the promise that a -1 consumes
  // nothing.
  StringRef T = Text.drop_front();
  size_t Len = readLength(T, Text.size());
  if (Len < 3 || Len > T.size() || !T.startswith("AS"))
    return -1;
  StringRef Num = T.substr(2, Len - 2);
  unsigned AS;
  if (Num.getAsInteger(10, AS) || AS > 0xffffff)
    return -1;
  Text = T.drop_front(Len);
  return static_cast<int>(AS);
}

static bool skipCV(StringRef &Text) {
  if (Text.startswith("K") || Text.startswith("V")) {
    Text = Text.drop_front();
    return true;
  }
  return false;
}

// A null type with no error means the text was understood but has no LLVM type here, as happens to
// the basic types when M is null. Nested calls pass Depth + 1, which bounds the recursion.
BuiltinParam BuiltinSignature::parseParam(StringRef &Text, unsigned Depth) {
  BuiltinParam P{nullptr, true};
  if (Text.empty())
    return P;
  if (Depth > MaxNesting) {
    fail("types nested too deeply");
    // Emptying Text makes the loops of all enclosing calls stop as well.
    Text = StringRef();
    return P;
  }
  LLVMContext *Ctx = M ? &M->getContext() : nullptr;
  auto Int = [&](unsigned Bits, bool S) {
    P = {Ctx ? IntegerType::get(*Ctx, Bits) : nullptr, S};
    return P;
  };
  char C = Text.front();
  if (C >= '1' && C <= '9') {
    size_t L = readLength(Text, Text.size());
    if (L > Text.size()) {
      fail("a name runs past the end");
      Text = StringRef();
      return P;
    }
    StringRef StructName = Text.take_front(L);
    Text = Text.drop_front(L);
    // The lookup yields null when the context has no struct of that name, which leaves the
    // parameter untyped rather than failing.
    if (M)
      P.type = StructType::getTypeByName(M->getContext(), StructName);
    return P;
  }
  // "Dv4_h" becomes <4 x i8> flagged unsigned: the flag comes from the element. Two-letter codes
  // are tested before the single letter is dropped below; any other "D" code ends in the default
  // case.
  if (Text.startswith("Dv")) {
    Text = Text.drop_front(2);
    size_t N = readLength(Text, MaxCount);
    if (!Text.consume_front("_") || (N != 2 && N != 3 && N != 4 && N != 8 && N != 16)) {
      fail("vector of an unsupported length");
      return P;
    }
    BuiltinParam E = parseParam(Text, Depth + 1);
    P.isSigned = E.isSigned;
    if (E.type && VectorType::isValidElementType(E.type))
      P.type = FixedVectorType::get(E.type, N);
    return P;
  }
  if (Text.consume_front("Dh")) {
    P.type = Ctx ? Type::getHalfTy(*Ctx) : nullptr;
    return P;
  }
  Text = Text.drop_front();
  switch (C) {
  case '.':
    // Whatever follows a dot is dropped, yet the dot still yields a descriptor: "i.1" gives an i32
    // and then an untyped entry.
    Text = StringRef();
    return P;
  case 'b':
    return Int(1, false);
  case 'c':
    return Int(8, true);
  case 'h':
    return Int(8, false);
  case 's':
    return Int(16, true);
  case 't':
    return Int(16, false);
  case 'i':
    return Int(32, true);
  case 'j':
    return Int(32, false);
  case 'l':
  case 'x':
    return Int(64, true);
  case 'm':
  case 'y':
    return Int(64, false);
  case 'f':
    P.type = Ctx ? Type::getFloatTy(*Ctx) : nullptr;
    return P;
  case 'd':
    P.type = Ctx ? Type::getDoubleTy(*Ctx) : nullptr;
    return P;
  case 'v':
    P.type = Ctx ? Type::getVoidTy(*Ctx) : nullptr;
    return P;
  case 'z':
  case ']':
    return P;
  case 'A': {
    size_t N = readLength(Text, MaxCount);
    // readLength() returns MaxCount + 1 for anything larger, so 16777216 passes and 16777217 is
    // refused.
    if (N > MaxCount) {
      fail("an array too long");
      return P;
    }
    if (!Text.consume_front("_")) {
      fail("array without its element");
      return P;
    }
    BuiltinParam E = parseParam(Text, Depth + 1);
    P.isSigned = E.isSigned;
    if (E.type && ArrayType::isValidElementType(E.type))
      P.type = ArrayType::get(E.type, N);
    return P;
  }
  // "PU3AS1Kh" reads space 1, skips K and takes h, giving an i8 pointer in address space 1 flagged
  // unsigned. The flag describes the pointee, since a pointer has no sign of its own. A void
  // pointee becomes i8 because LLVM has no pointer to void, and an untyped pointee leaves the
  // pointer untyped.
  case 'P': {
    skipCV(Text);
    int AS = readQualifier(Text);
    skipCV(Text);
    BuiltinParam E = parseParam(Text, Depth + 1);
    P.isSigned = E.isSigned;
    if (E.type) {
      Type *Pointee = E.type->isVoidTy() ? Type::getInt8Ty(E.type->getContext()) : E.type;
      if (PointerType::isValidElementType(Pointee))
        P.type = PointerType::get(Pointee, AS < 0 ? 0 : AS);
    }
    return P;
  }
  case 'S': {
    unsigned K = 0;
    if (!Text.consume_front("_")) {
      if (Text.empty()) {
        fail("substitution without its number");
        return P;
      }
      char D = Text.front();
      K = isDigit(D)               ? D - '0'
          : (D >= 'a' && D <= 'z') ? D - 'a'
          : (D >= 'A' && D <= 'Z') ? D - 'A'
                                   : ~0u;
      Text = Text.drop_front();
      if (!Text.consume_front("_") || K == ~0u) {
        fail("unreadable substitution");
        return P;
      }
    }
    // Copies type and signedness alike: in "PhS_" the second parameter is again an unsigned i8
    // pointer. A number that no finished parameter has yet gives an untyped result, not an error.
    if (K < Params.size())
      P = Params[K];
    else
      P.type = nullptr;
    return P;
  }
  case 'U': {
    if (Text.consume_front("4pipe")) {
      // The element is parsed only to move Text past it; its type is dropped.
      parseParam(Text, Depth + 1);
      P.type = M ? StructType::getTypeByName(M->getContext(), "opencl.pipe") : nullptr;
      return P;
    }
    if (Text.consume_front("7_Atomic")) {
      BuiltinParam E = parseParam(Text, Depth + 1);
      return E;
    }
    // Any other vendor qualifier: skip its name, no type.
    size_t L = readLength(Text, Text.size());
    Text = Text.drop_front(std::min(L, Text.size()));
    return P;
  }
  case '<':
  case '[': {
    SmallVector<Type *, 8> Members;
    bool AllTyped = true;
    // Both openers are closed by ">". One member without a usable type leaves the whole struct
    // untyped, since skipping it would shift the later fields.
    while (!Text.empty() && !Text.consume_front(">")) {
      size_t Before = Text.size();
      BuiltinParam E = parseParam(Text, Depth + 1);
      if (Text.size() == Before || Error)
        break;
      if (!E.type || !StructType::isValidElementType(E.type))
        AllTyped = false;
      else
        Members.push_back(E.type);
    }
    // Ctx is tested too because an empty member list leaves AllTyped true even without a module.
    // Only the "<" form is packed.
    if (AllTyped && Ctx)
      P.type = StructType::get(*Ctx, Members, C == '<');
    return P;
  }
  // A function type is consumed up to its "E" but never built, so "PFviE" ends as an untyped
  // pointer.
  case 'F':
    while (!Text.empty() && !Text.consume_front("E")) {
      size_t Before = Text.size();
      parseParam(Text, Depth + 1);
      if (Text.size() == Before || Error)
        break;
    }
    return P;
  default:
    fail("unknown type code");
    return P;
  }
}

} // namespace pxc
