//===- SymbolNames.cpp - Names of the symbols the checks make -------------===//
#include "glsl/frontend/sema/SymbolNames.h"

#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pxc {

namespace {

// The text of a result name (or its length, with a null Buffer), cut to
// Size as snprintf cuts: "@result_<type>@<n>", a struct's type written
// "<definition>_struct". Joined by hand, as every expression gets one.
int formatResultName(ParseContext *Context, const QualifiedType *Type, uint32_t Counter,
                     char *Buffer, size_t Size) {
  // A struct is named through its definition's symbol, so a missing program table or a struct id
  // without a name gives -1 instead of a partial name.
  const char *TypeText = nullptr;
  bool Struct = Type->typeSpecifier == GTS_Struct;
  if (Struct) {
    TypeText = Context->programTable ? SymTabGetSymbolName(Context->programTable, Type->structId)
                                     : nullptr;
    if (!TypeText)
      return -1;
  } else {
    TypeText = TypeKeyword(Type->typeSpecifier);
    if (!TypeText)
      TypeText = "(null)"; // as the C library prints it
  }
  // Ten digits hold the largest 32-bit counter; the eleventh byte is the end position handed to
  // WriteDigits, and First points at the leading digit.
  char Digits[11];
  const char *First = WriteDigits(Digits + sizeof Digits - 1, Counter, 10);

  size_t Length = 0;
  // Length counts the full text even after Buffer is full, which lets one routine serve both
  // writing and measuring. With Size 8, "@result_" stores seven characters and raises Length to 8,
  // and later parts store nothing but still count.
  auto Append = [&](const char *Text, size_t TextLength) {
    // This test also keeps Size - 1 - Length from wrapping below zero once the text has outgrown
    // the buffer, or when Size is 0.
    if (Buffer && Length + 1 < Size)
      std::memcpy(Buffer + Length, Text, std::min(TextLength, Size - 1 - Length));
    Length += TextLength;
  };
  Append("@result_", 8);
  Append(TypeText, std::strlen(TypeText));
  if (Struct)
    Append("_struct", 7);
  Append("@", 1);
  Append(First, size_t(Digits + sizeof Digits - 1 - First));
  if (Buffer && Size)
    Buffer[std::min(Length, Size - 1)] = '\0';
  return Length > INT_MAX ? -1 : static_cast<int>(Length);
}

// The symbol name of the definition a struct was instantiated from, or of
// the struct itself when it is a base definition: a storage variant of a
// struct is the same type to a parameter.
const char *baseStructName(SymbolTable *Table, SymbolId StructId) {
  if (!Table)
    return nullptr;
  // The cast comes first because the kind can only be read through the record; baseDefinitionId is
  // used only once kind confirms a struct definition. One step is taken, not a chain of bases.
  auto *Record = static_cast<const StructDefinition *>(SymTabGetData(Table, StructId));
  if (Record && Record->kind == SK_StructDefinition && Record->baseDefinitionId)
    StructId = Record->baseDefinitionId;
  return SymTabGetSymbolName(Table, StructId);
}

} // namespace

// A name cut to Size still counts as success; compare with MakeResultNameLength where the whole
// text matters. The counter moves only when a name was made. A type with the keyword float at
// counter 7 gives "@result_float@7".
bool MakeResultName(ParseContext *Context, const QualifiedType *Type, char *Buffer, size_t Size) {
  if (!Type || !Buffer || !Size ||
      formatResultName(Context, Type, Context->resultCounter, Buffer, Size) < 0)
    return CountInternalError(Context->log);
  ++Context->resultCounter;
  return true;
}

SymbolId AddResultSymbol(ParseContext *Context, const FullySpecifiedType *Record) {
  char Name[512];
  SymbolId Id = 0;
  GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  int Length = formatResultName(Context, &Record->type, Context->resultCounter, Name, sizeof Name);
  if (Length < 0)
    return CountInternalError(Context->log);
  // Advanced before the symbol is added, so a refused symbol still uses up its number.
  ++Context->resultCounter;
  // A whole name is unique by its number; a cut one may repeat another and
  // is added as any name is, so that the repeat is refused.
  bool Made = static_cast<size_t>(Length) < sizeof Name
                  ? CreateUnlistedVariableSymbol(State, Context->programTable, Name, Record, &Id)
                  : CreateVariableSymbol(State, Context->programTable, Name, Record, false, &Id);
  return Made ? Id : 0;
}

// Measures the name the next MakeResultName would write for this type, without the terminator, so
// a buffer needs one byte more. The counter stays put; making another result in between may change
// the digit count. 0 means failure, as a real name has at least its prefix.
size_t MakeResultNameLength(ParseContext *Context, const QualifiedType *Type) {
  int Length = Type ? formatResultName(Context, Type, Context->resultCounter, nullptr, 0) : -1;
  return Length < 0 ? 0 : static_cast<size_t>(Length);
}

// The caller owns the returned text; null means bad arguments or no memory. A function f taking a
// float and an int[3] becomes "f@fn@floatint[][3]"; a method m of S without further parameters
// becomes "S_m@method@this".
char *MakeFunctionSignatureName(SymbolTable *Table, const char *StructName, const char *Name,
                                uint32_t ParameterCount, const QualifiedType *Parameters) {
  if (!Name || (ParameterCount && !Parameters))
    return nullptr;
  // Two passes: the length, then the text. Joined by hand: every call
  // and every declaration names a signature.
  char *Text = nullptr;
  size_t Size = 0;
  // Both passes run the same appends, so the length measured first is exactly what the second
  // writes. A part whose text differed between passes would overrun the allocation.
  for (int Pass = 0; Pass < 2; ++Pass) {
    size_t Used = 0;
    // Each part is copied with its terminator, which the next part overwrites; the last one fills
    // the extra byte in Size.
    auto Append = [&](const char *Part) {
      size_t Length = std::strlen(Part);
      if (Text)
        std::memcpy(Text + Used, Part, Length + 1);
      Used += Length;
    };
    auto AppendSize = [&](int32_t Value) {
      char Digits[12];
      size_t Count = 0;
      // Subtracting as unsigned gives the magnitude of INT32_MIN, 2147483648, which negating the
      // signed value would overflow.
      uint32_t Magnitude = Value < 0 ? 0u - static_cast<uint32_t>(Value) : uint32_t(Value);
      // Digits come out lowest first and are reversed into Part: -12 is gathered as "2", "1", "-"
      // and written "[-12]". Testing after the first digit makes 0 print as "[0]".
      do
        Digits[Count++] = static_cast<char>('0' + Magnitude % 10);
      while (Magnitude /= 10);
      if (Value < 0)
        Digits[Count++] = '-';
      char Part[15] = {'['};
      size_t Length = 1;
      while (Count)
        Part[Length++] = Digits[--Count];
      Part[Length++] = ']';
      Part[Length] = '\0';
      Append(Part);
    };
    if (StructName) {
      Append(StructName);
      Append("_");
      Append(Name);
      Append("@method@");
    } else {
      Append(Name);
      Append("@fn@");
    }
    for (uint32_t P = 0; P < ParameterCount; ++P) {
      const QualifiedType &Type = Parameters[P];
      // The receiver needs no type here, since StructName already begins the text.
      if (StructName && P == 0) {
        Append("this");
      } else if (Type.typeSpecifier == GTS_Struct) {
        // Using the base definition gives a call with a storage variant the same signature as the
        // declaration.
        const char *Definition = baseStructName(Table, Type.structId);
        Append("struct");
        Append(Definition ? Definition : "");
      } else {
        const char *Keyword = TypeKeyword(Type.typeSpecifier);
        Append(Keyword ? Keyword : "");
      }
      // "[]" marks an array, then each size follows in stored order, so arrays of different sizes
      // give different signatures.
      if (Type.arrayDimensionCount && Type.arraySizes) {
        Append("[]");
        for (uint32_t D = 0; D < Type.arrayDimensionCount; ++D)
          AppendSize(Type.arraySizes[D]);
      }
    }
    if (Pass == 0) {
      Size = Used + 1;
      Text = static_cast<char *>(FrontEndMalloc(Size));
      if (!Text)
        return nullptr;
      Text[0] = 0;
    }
  }
  return Text;
}

// Writes as much as fits and always terminates it; false reports a cut name or an unusable buffer.
// The counter is the caller's to advance. Method "a", name "b", type "float" and counter 3 give
// "@function_call_a_b_float@3".
bool MakeCallResultName(char *Buffer, size_t Size, const char *Method, const char *Name,
                        const char *TypeText, uint32_t Counter) {
  if (!Buffer || !Size)
    return false;
  size_t Length = 0;
  bool Whole = true;
  auto Append = [&](const char *Text) {
    if (!Text)
      Text = "(null)"; // as the C library prints it
    size_t TextLength = std::strlen(Text);
    // Unlike in formatResultName, Length here counts only stored characters, so it never passes
    // Size - 1 and Room cannot wrap.
    size_t Room = Size - 1 - Length;
    if (TextLength > Room) {
      TextLength = Room;
      Whole = false;
    }
    std::memcpy(Buffer + Length, Text, TextLength);
    Length += TextLength;
  };
  char Digits[11];
  const char *First = WriteDigits(Digits + sizeof Digits - 1, Counter, 10);
  Append("@function_call_");
  Append(Method);
  Append("_");
  Append(Name);
  Append("_");
  Append(TypeText);
  Append("@");
  Append(First);
  Buffer[Length] = '\0';
  return Whole;
}

// The caller owns the returned text; null means no name or no memory.
char *MakeSubroutineTypeName(const char *Name) {
  if (!Name)
    return nullptr;
  static const char Prefix[] = "@sub_type@";
  size_t Length = sizeof(Prefix) - 1 + std::strlen(Name);
  auto *Text = static_cast<char *>(FrontEndMalloc(Length + 1));
  if (Text)
    std::snprintf(Text, Length + 1, "%s%s", Prefix, Name);
  return Text;
}

// Matches two adjacent underscores anywhere, so "a__b" is checked against the language version and
// "_a_" passes at once. Name must not be null.
bool IsRefusedUnderscoreName(const GLSLCompilerState *State, const char *Name) {
  if (!std::strstr(Name, "__"))
    return false;
  const GLSLCompilerData *Data = State ? State->owner : nullptr;
  // Without a state or its owner the check falls back to the desktop profile, and without a state
  // to version 0.
  uint32_t Api = Data ? Data->languageProfile : GLA_Desktop;
  uint32_t Version = State ? State->languageVersion : 0;
  return !isFeatureAvailable(Api, Version, StateDeprecationVersion(State),
                             GLSLFeature::DoubleUnderscoreNames);
}

} // namespace pxc
