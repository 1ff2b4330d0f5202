/*
 * Builds Itanium-style symbols for built-ins from an identifier and parameter types, and takes the
 * identifier back out of such a symbol. mangleBuiltinName writes the prefix and hands each
 * parameter to mangleBuiltinParam, which runs the recursive mangleType. mangleType and
 * mangleFunctionType call each other for nested types and may have written text before returning
 * false, so their output goes to a scratch buffer first. demangleBuiltinName reads only the length
 * prefix and the identifier, not the parameter types.
 */
#include "builtins/core/BuiltinNameMangling.h"

#include "llvmcompat/TypedPointers.h"

#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace pxc {
namespace {

// The number after U is the length of the qualifier behind it, so the two must change together.
// Space 12 takes the default case and gives "U4AS12".
void writeAddressSpaceQualifier(raw_ostream &OS, unsigned AddrSpace) {
  switch (AddrSpace) {
  case 0:
    return;
  case 1:
    OS << "U8CLglobal";
    return;
  case 2:
    OS << "U10CLconstant";
    return;
  case 3:
    OS << "U7CLlocal";
    return;
  case 4:
    OS << "U9CLgeneric";
    return;
  default: {
    std::string Qualifier = "AS" + utostr(AddrSpace);
    OS << 'U' << Qualifier.size() << Qualifier;
    return;
  }
  }
}

bool mangleType(raw_ostream &OS, Type *T, bool IsSigned);

// A FunctionType carries no signedness, so its integers are written as unsigned whatever the
// caller's flag: i32 (i32) gives "FjjE".
bool mangleFunctionType(raw_ostream &OS, FunctionType *FT) {
  OS << 'F';
  Type *Ret = FT->getReturnType();
  if (Ret->isVoidTy())
    OS << 'v';
  else if (!mangleType(OS, Ret, false))
    return false;
  if (FT->getNumParams() == 0)
    OS << 'v';
  for (Type *P : FT->params())
    if (!mangleType(OS, P, false))
      return false;
  OS << 'E';
  return true;
}

// IsSigned reaches integers inside pointers, arrays, vectors and literal structs. A signed <4 x
// i32> behind a pointer in space 1 gives "PU8CLglobalDv4_i".
bool mangleType(raw_ostream &OS, Type *T, bool IsSigned) {
  if (!T)
    return false;
  switch (T->getTypeID()) {
  case Type::HalfTyID:
    OS << "Dh";
    return true;
  case Type::FloatTyID:
    OS << 'f';
    return true;
  case Type::DoubleTyID:
    OS << 'd';
    return true;
  case Type::IntegerTyID:
    switch (T->getIntegerBitWidth()) {
    case 1:
      OS << 'b';
      return true;
    case 8:
      OS << (IsSigned ? 'c' : 'h');
      return true;
    case 16:
      OS << (IsSigned ? 's' : 't');
      return true;
    case 32:
      OS << (IsSigned ? 'i' : 'j');
      return true;
    case 64:
      OS << (IsSigned ? 'l' : 'm');
      return true;
    default:
      return false;
    }
  case Type::FunctionTyID:
    return mangleFunctionType(OS, cast<FunctionType>(T));
  case Type::StructTyID: {
    auto *ST = cast<StructType>(T);
    if (!ST->isLiteral()) {
      // An identified struct without a name would give "0", which no
      // demangler reads back as a type.
      if (!ST->hasName())
        return false;
      // The members are not visited, so a struct that points to itself ends the recursion here.
      OS << ST->getName().size() << ST->getName();
      return true;
    }
    OS << (ST->isPacked() ? '<' : '[');
    for (Type *Member : ST->elements())
      if (!mangleType(OS, Member, IsSigned))
        return false;
    OS << '>';
    return true;
  }
  case Type::PointerTyID: {
    Type *Pointee = getPointerElementType(T);
    if (!Pointee)
      return false;
    // The block qualifier replaces the 'P': a space 0 pointer to void (i32) gives
    // "U13block_pointerFvjE".
    if (Pointee->isFunctionTy())
      OS << "U13block_pointer";
    else
      OS << 'P';
    writeAddressSpaceQualifier(OS, T->getPointerAddressSpace());
    return mangleType(OS, Pointee, IsSigned);
  }
  case Type::ArrayTyID:
    OS << 'A' << T->getArrayNumElements() << '_';
    return mangleType(OS, T->getArrayElementType(), IsSigned);
  case Type::FixedVectorTyID: {
    auto *VT = cast<FixedVectorType>(T);
    OS << "Dv" << VT->getNumElements() << '_';
    return mangleType(OS, VT->getElementType(), IsSigned);
  }
  default:
    return false;
  }
}

} // namespace

bool mangleBuiltinParam(raw_ostream &OS, const BuiltinParam &Param) {
  // Mangle into a scratch buffer so that a type that fails half-way leaves
  // no partial text behind.
  SmallString<64> Text;
  raw_svector_ostream Scratch(Text);
  if (!mangleType(Scratch, Param.type, Param.isSigned))
    return false;
  OS << Text;
  return true;
}

std::string mangleBuiltinName(StringRef Name, ArrayRef<BuiltinParam> Params, bool *AllMangled) {
  std::string Mangled;
  raw_string_ostream OS(Mangled);
  OS << "_Z" << Name.size() << Name;
  // A failed parameter clears All but does not stop the loop, so later parameters are still
  // written.
  bool All = true;
  for (const BuiltinParam &Param : Params)
    All &= mangleBuiltinParam(OS, Param);
  if (AllMangled)
    *AllMangled = All;
  OS.flush();
  return Mangled;
}

// For "_Z5l:absi" the length 5 covers "l:abs": the result is "abs", or "absi" with WholeRest, and
// *Relaxed becomes true.
StringRef demangleBuiltinName(StringRef Name, bool WholeRest, bool *Relaxed) {
  if (Relaxed)
    *Relaxed = false;
  if (Name.size() < 3 || !Name.startswith("_Z"))
    return Name;

  // Read the length; stop counting once it exceeds the name, so that a huge
  // digit string cannot overflow and is rejected below like any length that
  // runs past the end.
  size_t Pos = 2;
  size_t Length = 0;
  while (Pos < Name.size() && isDigit(Name[Pos])) {
    if (Length <= Name.size())
      Length = Length * 10 + (Name[Pos] - '0');
    ++Pos;
  }
  if (Pos == 2 || Pos == Name.size())
    return Name;

  const size_t Remaining = Name.size() - Pos;
  if (Length > Remaining)
    return Name;
  const size_t End = Pos + Length;
  size_t Start = Pos;
  bool IsRelaxed = false;
  if (Name.substr(Pos).startswith("l:")) {
    IsRelaxed = true;
    Start += 2;
  }
  // The length counts the mark, so "_Z2l:i" has nothing left after it and comes back whole, with
  // *Relaxed still false. With length 1, End would even lie before Start.
  if (End <= Start)
    return Name;

  if (Relaxed)
    *Relaxed = IsRelaxed;
  return WholeRest ? Name.substr(Start) : Name.slice(Start, End);
}

} // namespace pxc
