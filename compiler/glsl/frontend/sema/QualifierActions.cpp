//===- QualifierActions.cpp - Actions of qualifiers and type specifiers ---===//
//
// Every single qualifier becomes a TypeQualifierSet holding only its own
// fields; the sets of one declaration are merged with the language's count,
// order and compatibility rules; type specifiers become DeclaredTypes.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/lex/TokenCodes.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/ParserActions.h"
#include "glsl/frontend/sema/ContextQueries.h"
#include "glsl/frontend/sema/DeclarationSupport.h"
#include "glsl/frontend/sema/Declarations.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/sema/SymbolNames.h"
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/sema/VariableSupport.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/ShaderStages.h"
#include "glsl/frontend/support/StringArena.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pxc {

namespace {

// The written list of layout_qualifier_id_list, appended at its end.
struct LayoutListValue {
  // Both pointers are null while every identifier read so far was refused; ActNextLayoutQualifier
  // and ActLayoutQualifier depend on that.
  LayoutListElement *first;
  LayoutListElement *last;
};

// Never null, so the text can go straight into messages and lookups.
const char *qualText(const ScannerToken *Token) { return Token && Token->text ? Token->text : ""; }

// Stores the set in Result even when the allocation failed, so callers must test the returned
// pointer. The merge also reads the fields an action leaves alone, so a new record has to read as
// zero in them.
TypeQualifierSet *qualNewSet(ParseContext *Context, ParserValue &Result) {
  auto *Set = static_cast<TypeQualifierSet *>(AllocParserRecord(Context, sizeof(TypeQualifierSet)));
  Result.value = Set;
  return Set;
}

// Storage and direction are kept apart because the storage depends on the stage while the
// direction does not: in is GSQ_VertexIn or GSQ_FragmentIn by stage, but GPQ_In in both.
bool qualStorage(ParseContext *Context, ParserValue &Result, uint32_t Storage,
                 uint32_t Direction = GPQ_None, uint32_t Auxiliary = 0) {
  TypeQualifierSet *Set = qualNewSet(Context, Result);
  if (!Set)
    return false;
  Set->storageSet = 1;
  Set->storage = Storage;
  Set->direction = Direction;
  Set->auxiliary = Auxiliary;
  Set->auxiliarySet = Auxiliary != 0;
  return true;
}

// The invariant bit of the outputs under the invariant-all pragma.
uint32_t qualInvariantAll(ParseContext *Context) {
  return ContextExtension(Context, EXT_InvariantAllPragma) ? uint32_t(AB_Invariant) : 0;
}

// One bit per memory qualifier, so that the merge can combine several of them with a plain OR.
bool qualMemory(ParseContext *Context, ParserValue &Result, uint32_t Bit) {
  TypeQualifierSet *Set = qualNewSet(Context, Result);
  if (Set)
    Set->memory = Bit;
  return Set != nullptr;
}

// The pixel-local-storage qualifiers: one input and one output per compile.
bool qualPixelLocal(ParseContext *Context, ParserValue &Result, ScannerToken *Token,
                    uint32_t Storage) {
  if (Context->stage != BIS_Fragment) {
    InfoLogAddDiagAt(Context->log, Token, DiagId::PixelLocalOutsideFragment);
  } else {
    // Bit 1 stands for the input and bit 2 for the output, and the combined form takes both. An in
    // followed by an out gives 1 and then 2, which do not meet; a second in finds 3 & 1 and is
    // reported.
    uint32_t Mask = Storage == GSQ_PixelLocal ? 3u : Storage == GSQ_PixelLocalOut ? 2u : 1u;
    if (Context->pixelLocalStorageSeen & Mask)
      InfoLogAddDiagAt(Context->log, Token,
                       Mask == 3   ? DiagId::PixelLocalInOutTwice
                       : Mask == 2 ? DiagId::PixelLocalOutTwice
                                   : DiagId::PixelLocalInTwice);
    Context->pixelLocalStorageSeen |= Mask;
  }
  // The storage is returned even after a report, so the declaration goes on with the qualifier as
  // written.
  return qualStorage(Context, Result, Storage);
}

// Bits is 0 for smooth, so interpolationSet is what lets the merge see a second interpolation
// qualifier or a misplaced one.
bool qualInterpolation(ParseContext *Context, ParserValue &Result, ScannerToken *Token,
                       uint32_t Bits, GLSLFeature Feature, const char *Name) {
  if (!ContextFeatureReported(Context, Token, Feature, Name))
    return false;
  TypeQualifierSet *Set = qualNewSet(Context, Result);
  if (!Set)
    return false;
  Set->interpolationSet = 1;
  Set->auxiliary = Bits;
  return true;
}

// The version message is added first, whatever the check gave. Only a result of -1 without the
// extension refuses the qualifier.
bool qualPrecision(ParseContext *Context, ParserValue &Result, ScannerToken *Token,
                   uint32_t Precision) {
  StrBuf Message;
  if (!StrBufInit(&Message, 256))
    return CountOutOfMemory(Context->log);
  int32_t Check = FormatVersionMessage(
      Context->languageVersion, ContextDeprecationVersion(Context),
      getFeatureVersionWord(ContextApi(Context), GLSLFeature::PrecisionQualifiers), "precision", "",
      &Message);
  InfoLogAddVersionMessage(Check, Context->log, Token, "%s", Message.text ? Message.text : "");
  StrBufFree(&Message);
  if (Check == -1 && !ContextExtension(Context, EXT_VEM_precision)) {
    InfoLogAddDiagAt(Context->log, Token, DiagId::PrecisionNeedsExtension, "GL_VEM_precision");
    return false;
  }
  TypeQualifierSet *Set = qualNewSet(Context, Result);
  if (!Set)
    return false;
  Set->precisionSet = 1;
  Set->precision = Precision;
  return true;
}

// A layout identifier: kept when its form suits the qualifier, else
// reported and dropped (the value stays null).
// A layout value written as an integer literal: its text is read again,
// so that a literal above 2^31 - 1 is refused rather than wrapped.
bool qualLiteralValue(const ParseTreeNode *Value, unsigned long long *Read) {
  const ScannerToken *Token = Value->token;
  // Only a bare literal leaf qualifies. A negative number or a folded expression gives false and
  // is judged later by its constant value.
  if (Value->kind != PNK_Leaf || Value->childCount || !Token || !Token->text ||
      (Token->code != TK_IntLiteral && Token->code != TK_UintLiteral))
    return false;
  // strtoull sets errno on overflow but does not clear it on success, so an older error would
  // otherwise be taken for this literal's.
  errno = 0;
  char *End = nullptr;
  *Read = std::strtoull(Token->text, &End, 0);
  // A literal too long even for 64 bits becomes the largest value, which the caller's limit then
  // refuses. The conversion uses base 0, so 0x10 reads as 16 and 010 as 8, and a suffix such as u
  // ends the digits.
  if (errno)
    *Read = ~0ull;
  return true;
}

// Whether a layout value may be a constant expression other than a
// literal (GLSL 4.40 section 4.4, and GL_ARB_enhanced_layouts).
bool qualLayoutExpressionsAvailable(ParseContext *Context) {
  // On desktop the language version is enough from 440 on; other contexts need the extension.
  return (ContextApi(Context) == GLA_Desktop && Context->languageVersion >= 440) ||
         ContextExtension(Context, EXT_ARB_enhanced_layouts);
}

// A refused identifier returns true with a null value: the error is reported and the list goes on
// without it. False is left for a failed allocation.
bool qualLayoutId(ParseContext *Context, ParserValue &Result, ScannerToken *Name,
                  const ParseTreeNode *Value) {
  uint32_t Id = 0;
  uint8_t Standalone = 0;
  Result.value = nullptr;
  if (!LookupLayoutQualifier(Context->compilerData, qualText(Name), &Id, &Standalone)) {
    InfoLogAddDiagAt(Context->log, Name, DiagId::LayoutIdUnrecognised, qualText(Name));
    return true;
  }
  // Each identifier either stands alone or takes a value, as the lookup tells, and the two tests
  // here refuse the wrong form in both directions.
  if (!Value && !Standalone) {
    InfoLogAddDiagAt(Context->log, Name, DiagId::LayoutIdNeedsValue, qualText(Name));
    return true;
  }
  if (Value && Standalone) {
    InfoLogAddDiagAt(Context->log, Name, DiagId::LayoutIdNoValue, qualText(Name));
    return true;
  }
  int32_t Number = 0;
  if (Value) {
    // A value is a 32-bit signed word: larger ones would wrap into a
    // negative index or a different location.
    unsigned long long Read = 0;
    bool Literal = qualLiteralValue(Value, &Read);
    // The literal 2147483648 reads as 0x80000000, one above the limit, and stops here before it is
    // fetched as a signed number.
    if (Literal && Read > 0x7fffffffull) {
      InfoLogAddDiagAt(Context->log, Name, DiagId::LayoutValueTooLarge, qualText(Name));
      return true;
    }
    // Constant expressions were folded as they were built; one of
    // another type or without a value was reported already or is no
    // integer constant.
    if (!GetConstantIntValue(Context, Value, &Number)) {
      // An error node was reported where it arose, and a value without a symbol is dropped
      // silently; the rest get a message here.
      if (Value->kind != PNK_Error && Value->symbolId)
        InfoLogAddDiagAt(Context->log, Name, DiagId::LayoutIdNeedsValue, qualText(Name));
      return true;
    }
    const FullySpecifiedType *Record = static_cast<const FullySpecifiedType *>(
        SymTabGetData(Context->programTable, Value->symbolId));
    // An unsigned expression such as 2147483647u + 1u is no literal and arrives as a negative
    // Number. This test has to come before the sign test, so that it is reported as too large and
    // not as negative.
    if (Record->type.typeSpecifier == GTS_Uint && uint32_t(Number) > 0x7fffffffu) {
      InfoLogAddDiagAt(Context->log, Name, DiagId::LayoutValueTooLarge, qualText(Name));
      return true;
    }
    // Zero is accepted; only values below it are refused.
    if (Number < 0) {
      InfoLogAddDiagAt(Context->log, Name, DiagId::LayoutIdNotPositive, qualText(Name));
      return true;
    }
    // A negative literal was refused above at every version.
    if (!Literal && !qualLayoutExpressionsAvailable(Context)) {
      InfoLogAddDiagAt(Context->log, Name, DiagId::LayoutValueNotLiteral, qualText(Name));
      return true;
    }
  }
  // The element is made only after every test has passed, so an element in a list is always a
  // recognised one. A standalone identifier keeps the value 0.
  auto *Element =
      static_cast<LayoutListElement *>(AllocParserRecord(Context, sizeof(LayoutListElement)));
  if (!Element)
    return false;
  Element->name = Name;
  Element->id = Id;
  Element->value = Number;
  Result.value = Element;
  return true;
}

// A type of the type specifier's value.
DeclaredType *qualNewType(ParseContext *Context) {
  auto *Type = static_cast<DeclaredType *>(AllocParserRecord(Context, sizeof(DeclaredType)));
  if (Type)
    Type->type.memberPrecision = GP_NotRecorded;
  return Type;
}

// Sets only the code. A named or inline struct and a subroutine type have their id added by their
// own actions after this returns.
bool qualTypeKeyword(ParseContext *Context, ParserValue &Result, uint32_t Row) {
  auto *Value =
      static_cast<TypeSpecifierValue *>(AllocParserRecord(Context, sizeof(TypeSpecifierValue)));
  if (!Value)
    return false;
  Value->code = Row;
  Result.value = Value;
  return true;
}

// The DeclaredType of a type_specifier_nonarray value.
DeclaredType *qualTypeOf(ParseContext *Context, const ParserValue &Specifier) {
  const auto *Value = static_cast<const TypeSpecifierValue *>(Specifier.value);
  DeclaredType *Type = qualNewType(Context);
  // A missing specifier is counted as an internal error, while a failed allocation simply returns
  // null. Callers see null in both cases.
  if (!Type || !Value)
    return Value ? Type : (CountInternalError(Context->log), nullptr);
  // kTypeInlineStruct is only a marker: the type becomes an ordinary GTS_Struct, and the block
  // flag remembers that the struct was defined in place.
  Type->type.typeSpecifier = Value->code == kTypeInlineStruct ? GTS_Struct : Value->code;
  Type->type.structId = Value->id;
  if (Value->code == kTypeInlineStruct)
    Type->type.blockFlags |= kBlockFlagInlineStruct;
  Type->sizeEffects = Value->sizeEffects;
  // Counted before qualArrayType can add effects from the type's own array sizes, so the number
  // covers just the groups that came with the struct.
  Type->inlineStructEffectGroups = Value->sizeEffects ? Value->sizeEffects->childCount : 0;
  return Type;
}

// Merging ------------------------------------------------------------------------

bool qualAnyStorageLike(const TypeQualifierSet &O) {
  // Under the order rules these four kinds come after precise, invariant and interpolation, so
  // finding one of them in O means that such a qualifier arrived too late.
  return O.storageSet || O.subroutineSet || O.auxiliarySet || O.precisionSet;
}

// Adds the qualifier N to O, which holds all those before it. Errors are reported and the merge
// mostly goes on, so one declaration can give several messages. The steps depend on their order,
// since later ones read the storage and flags that earlier ones set.
void qualMerge(ParseContext *Context, TypeQualifierSet &O, const TypeQualifierSet &N,
               ScannerToken *Token) {
  GLSLInfoLog *Log = Context->log;
  const char *Text = qualText(Token);
  // Where qualifiers may not come in any order, the sequence is precise, invariant, interpolation,
  // storage with its auxiliary, then precision. With "in flat", O already has storageSet when flat
  // arrives, so flat is reported as misplaced.
  bool OrderRules = !ContextFeatureAvailable(Context, GLSLFeature::AnyQualifierOrder);
  auto Report = [&](DiagId Id) { InfoLogAddDiagAt(Log, Token, Id, Text); };
  // 1. Nothing follows a subroutine qualifier with a type list.
  if (O.subroutineSet && O.storage == GSQ_Subroutine) {
    Report(DiagId::TooManyStorageQualifier);
    return;
  }
  // 2. precise.
  if (N.preciseSet) {
    if (O.preciseSet)
      Report(DiagId::PreciseTwice);
    else if (OrderRules && (qualAnyStorageLike(O) || O.interpolationSet || O.invariantSet))
      Report(DiagId::PreciseMisplaced);
    // Set after a report as well, so the declaration is still treated as precise.
    O.preciseSet = 1;
    O.precise = 1;
  }
  // 3. invariant.
  if (N.invariantSet) {
    if (O.invariantSet)
      Report(DiagId::InvariantTwice);
    else if (OrderRules && (qualAnyStorageLike(O) || O.interpolationSet))
      Report(DiagId::InvariantMisplaced);
    // Only the flag is set here; the AB_Invariant bit itself is in N.auxiliary and joins O with
    // the other auxiliary bits in step 9.
    O.invariantSet = 1;
  }
  // 4. interpolation (its bits come with the auxiliary bits below).
  if (N.interpolationSet) {
    if (O.interpolationSet)
      Report(DiagId::InterpolationTwice);
    else if (OrderRules && qualAnyStorageLike(O))
      Report(DiagId::InterpolationMisplaced);
    O.interpolationSet = 1;
  }
  // 5. subroutine.
  if (N.subroutineSet) {
    if (O.subroutineSet)
      Report(DiagId::SubroutineTwice);
    else if (O.storageSet)
      Report(DiagId::SubroutineMisplaced);
    // The storage tells the two forms apart: GSQ_SubroutineType for the bare keyword,
    // GSQ_Subroutine for one with a type list, after which step 1 refuses anything more.
    O.storage = N.storage;
    O.subroutineSet = 1;
    O.subroutineTypes = N.subroutineTypes;
  }
  // patch fills in O.storage and auxiliarySet but not storageSet, so an in or out that follows it
  // still counts as the first storage qualifier and reaches the patch case below.
  bool Patch = O.storage == GSQ_TessConstData || O.storage == GSQ_TessEvalConst;
  if (N.storageSet && !N.subroutineSet) {
    if (!O.storageSet && !O.subroutineSet) {
      // 6. The first storage qualifier.
      if (OrderRules && O.precisionSet) {
        Report(DiagId::StorageMisplaced);
        // Remembers that the missing storage was already reported, so that qualApply does not
        // report a patch standing alone for the same declaration.
        O.storageRefused = 1;
      } else if (Patch && O.auxiliarySet) {
        // With "patch out" in a tessellation control shader, O.storage is GSQ_TessConstData and
        // N.storage is GSQ_TessCtrlOut, which is allowed. "patch in" there is refused.
        if (!(N.storage == GSQ_TessCtrlOut && Context->stage == BIS_TessControl) &&
            !(N.storage == GSQ_TessEvalIn && Context->stage == BIS_TessEvaluation)) {
          InfoLogAddDiagAt(Log, Token, DiagId::PatchMisused);
          O.storageRefused = 1;
        } else {
          O.storageSet = 1; // keeps its patch storage
          O.direction = N.direction;
        }
      } else {
        O.storage = N.storage;
        O.direction = N.direction;
        O.storageSet = 1;
      }
    } else if (!O.storageSet && O.subroutineSet) {
      // 7. subroutine uniform.
      if (O.storage == GSQ_SubroutineType && N.storage == GSQ_Uniform) {
        // subroutine followed by uniform becomes a storage of its own. Any other storage qualifier
        // after subroutine is refused.
        O.storage = GSQ_SubroutineUniform;
        O.storageSet = 1;
      } else {
        Report(DiagId::StorageIncompatible);
        O.storageRefused = 1;
      }
    } else {
      // 8. Two storage qualifiers: only const and in combine.
      bool ConstIn = O.storage == GSQ_Const && N.direction == GPQ_In;
      // Testing N's direction instead of its storage covers in for every stage, whose storage
      // values differ.
      if (OrderRules && O.precisionSet) {
        Report(DiagId::StorageMisplaced);
      } else if (ConstIn && O.direction == GPQ_None) {
        // The storage stays GSQ_Const and only the direction is added, so "const in" is held as
        // GSQ_Const with GPQ_In.
        O.direction = GPQ_In;
      } else if (O.storage == GSQ_Const && O.direction != GPQ_None) {
        Report(DiagId::TooManyStorageQualifiers);
      } else if (OrderRules) {
        Report(DiagId::ConstBeforeIn);
      } else if (O.direction == GPQ_In && O.storage != GSQ_Const && N.storage == GSQ_Const) {
        // Reached only when any order is allowed: "in const" ends up in the same state as "const
        // in", so later code has one form to handle.
        O.storage = GSQ_Const;
        O.direction = GPQ_In;
      } else {
        Report(DiagId::OnlyConstAndIn);
      }
    }
  }
  // 9. precision, auxiliary bits, memory bits.
  if (N.precisionSet) {
    if (O.precisionSet) {
      // The first precision is kept when a second one is written.
      Report(DiagId::PrecisionTwice);
    } else {
      O.precisionSet = 1;
      O.precision = N.precision;
    }
  }
  // GLSL 4.00 section 4.3: a declaration has one auxiliary storage
  // qualifier at most.
  uint32_t Auxiliaries = (O.auxiliary | N.auxiliary) & (AB_Centroid | AB_Sample);
  // The mask leaves out the flat, noperspective and invariant bits, which share the word but may
  // stand beside centroid or sample.
  if (Auxiliaries == (AB_Centroid | AB_Sample))
    Report(DiagId::AuxiliaryQualifiersTwo);
  // Also brings in the bits of interpolation and invariant, whose flags were set in steps 3 and 4.
  O.auxiliary |= N.auxiliary;
  if (N.auxiliarySet) {
    // Before any order is allowed, centroid, sample and patch open the
    // storage qualifier ("centroid in"), ahead of its precision.
    if (OrderRules && (O.storageSet || O.precisionSet))
      Report(DiagId::StorageMisplaced);
    O.auxiliarySet = 1;
    bool NewPatch = N.storage == GSQ_TessConstData || N.storage == GSQ_TessEvalConst;
    if (NewPatch) {
      // Here patch comes after the storage. "out patch" in a tessellation control shader turns
      // GSQ_TessCtrlOut into GSQ_TessConstData, while "uniform patch" is reported. Without an
      // earlier storage qualifier, patch just leaves its own storage for a later in or out.
      if (O.storageSet && !(O.storage == GSQ_TessCtrlOut && N.storage == GSQ_TessConstData) &&
          !(O.storage == GSQ_TessEvalIn && N.storage == GSQ_TessEvalConst))
        InfoLogAddDiagAt(Log, Token, DiagId::PatchMisused);
      else
        O.storage = N.storage;
    }
  }
  O.memory |= N.memory;
  // 10. layout.
  if (N.layoutSet) {
    if (!O.layoutSet) {
      // The first list is taken over by pointer and not copied, so O and N share its elements from
      // here on.
      O.layoutSet = 1;
      O.layouts = N.layouts;
    } else if (!ContextFeatureAvailable(Context, GLSLFeature::MultipleLayoutQualifiers) &&
               !ContextExtension(Context, EXT_ARB_shading_language_420pack)) {
      InfoLogAddDiagAt(Log, Token, DiagId::MultipleLayoutQualifiers,
                       static_cast<int>(versionWordFirst(getFeatureVersionWord(
                           ContextApi(Context), GLSLFeature::MultipleLayoutQualifiers))),
                       "GL_ARB_shading_language_420pack");
    } else {
      // Joins the new list to the end of the old one, keeping the written order: layout(location =
      // 1) layout(component = 2) gives location, then component. The elements are relinked and not
      // copied, so N's list is part of O's afterwards.
      LayoutListElement **Tail = &O.layouts;
      while (*Tail)
        Tail = &(*Tail)->next;
      *Tail = N.layouts;
    }
  }
}

// The checks of a qualified type and the copy of the qualifiers into it.
bool qualApply(ParseContext *Context, DeclaredType *Type, const TypeQualifierSet *Q,
               ScannerToken *Token) {
  GLSLInfoLog *Log = Context->log;
  const char *Text = qualText(Token);
  QualifiedType &T = Type->type;
  // Set before the early return, so a type without qualifiers has a token for messages too.
  Type->qualifierToken = Token;
  // A null set means that no qualifier was written; the storage is then cleared explicitly and no
  // check applies.
  if (!Q) {
    T.storageQualifier = GSQ_None;
    return true;
  }
  // Q->storage alone is not enough: patch without in or out leaves a storage value with storageSet
  // at 0, and a refused one must not take effect. Both are treated as having no storage.
  bool Stored = Q->storageSet || (Q->subroutineSet && !Q->storageRefused);
  uint32_t Storage = Stored ? Q->storage : uint32_t(GSQ_None);
  uint32_t Direction = Q->direction;
  // patch without in or out leaves no storage to refuse by: a local takes
  // it no more than patch in or out, and a global needs the in or out that
  // patch qualifies (GLSL 4.30 section 4.3). A refused storage qualifier
  // was reported already.
  bool PatchAlone = PatchWrittenAlone(*Q) && !Q->storageRefused;
  if (PatchAlone && !ContextAtGlobalScope(Context))
    InfoLogAddDiagAt(Log, Token, DiagId::OnlyGlobalScope, Text);
  else if (PatchAlone)
    InfoLogAddDiagAt(Log, Token, DiagId::PatchMisused);
  // 1. Image uniforms and their format.
  if (Storage == GSQ_Uniform && IsImageType(T.typeSpecifier) && !Q->layoutSet) {
    // For API 1 an image uniform without a layout is reported even when it is writeonly. Otherwise
    // writeonly, memory bit 16, makes up for the missing layout.
    if (ContextApi(Context) == 1)
      InfoLogAddDiagAt(Log, Token, DiagId::ImageUniformNeedsFormat, Text);
    else if (!(Q->memory & 16))
      InfoLogAddDiagAt(Log, Token, DiagId::ImageUniformNeedsFormatOrWriteonly, Text);
  }
  // 2. Structs as vertex inputs and outputs.
  if (T.typeSpecifier == GTS_Struct &&
      (Storage == GSQ_VertexIn ||
       (Storage == GSQ_VertexOut &&
        !ContextFeatureAvailable(Context, GLSLFeature::StructVertexOutputs))))
    InfoLogAddDiagAt(Log, Token, DiagId::CannotBeStructure, Text);
  // 3. const with a direction.
  if (Storage == GSQ_Const && Direction != GPQ_None) {
    // Both are cleared after the report, so the in/out check of step 4 does not give a second
    // message for the same words.
    InfoLogAddDiagAt(Log, Token, DiagId::ConstInOnlyForParameters, Text);
    Storage = GSQ_None;
    Direction = GPQ_None;
  }
  // 4. in and out at declaration level.
  if (Direction != GPQ_None && !ContextFeatureReported(Context, Token, GLSLFeature::InOutQualifiers,
                                                       "shader in & out declarations"))
    return false;
  // 5. Varying modifiers on non-varyings.
  bool Varying = Storage == GSQ_VertexOut || Storage == GSQ_FragmentIn ||
                 (Storage >= GSQ_GeometryIn && Storage <= GSQ_TessEvalIn);
  // smooth sets no bit of its own, but is a varying modifier all the same.
  if (((Q->auxiliary & ~uint32_t(AB_Invariant)) || Q->interpolationSet) && !Varying)
    InfoLogAddDiagAt(Log, Token, DiagId::NonVaryingModifier, Text);
  // 6. Memory qualifiers belong to images and to buffer variables only.
  if (Q->memory && !IsImageType(T.typeSpecifier) && Storage != GSQ_Buffer)
    InfoLogAddDiagAt(Log, Token, DiagId::MemoryQualifierOnType, Text);
  // 7. The qualifiers into the type.
  T.storageQualifier = Storage;
  // Storage and Direction are written from the local copies, which step 3 may have cleared; the
  // other fields come straight from Q.
  T.precision = Q->precision;
  T.memoryQualifiers = Q->memory;
  T.auxiliaryQualifiers = Q->auxiliary;
  T.precise = Q->precise;
  Type->direction = Direction;
  // The linked list becomes an array in two passes, one to count and one to fill, in the written
  // order. An empty list leaves the type's count and pointer as they were.
  if (Storage == GSQ_Subroutine) {
    uint32_t Count = 0;
    for (const SubroutineListNode *N = Q->subroutineTypes; N; N = N->next)
      ++Count;
    if (Count) {
      auto *Ids = static_cast<SymbolId *>(AllocParserRecord(Context, Count * sizeof(SymbolId)));
      if (!Ids)
        return false;
      uint32_t I = 0;
      for (const SubroutineListNode *N = Q->subroutineTypes; N; N = N->next)
        Ids[I++] = N->id;
      T.subroutineTypeCount = Count;
      T.subroutineTypes = Ids;
    }
  }
  // The type points at the qualifier set's own list; no copy is made.
  Type->layouts = Q->layouts;
  return true;
}

// Array dimensions of a type_specifier.
bool qualArrayType(ParseContext *Context, DeclaredType *Type, ScannerToken *Token,
                   const ArraySpecifierValue *Array) {
  const GLSLCompilerData *Data = Context->compilerData;
  // On desktop from version 110 on, the compiler data can switch off the availability check for
  // the array syntax, and then no message about it is given either.
  bool Override = Data && Data->implicitConversionOverride && ContextApi(Context) == 0 &&
                  Context->languageVersion >= 110;
  if (!Override &&
      !ContextFeatureReported(Context, Token, GLSLFeature::ArrayTypeSyntax, "array type"))
    return false;
  // Count and Sizes start from what the type already has, and the size check updates both through
  // the pointers before they are stored back.
  uint32_t Count = Type->type.arrayDimensionCount;
  int32_t *Sizes = Type->type.arraySizes;
  // Gathers what the size expressions leave to be evaluated. If it stays without children there is
  // nothing to attach, and the type is finished.
  ParseTreeNode *Effects = ASTCreateNode(Context, PNK_FoldedGroup, Token);
  if (!Effects)
    return false;
  ASTCheckArraySizes(Context, nullptr, Array, false, &Count, &Sizes, Effects);
  Type->type.arrayDimensionCount = Count;
  Type->type.arraySizes = Sizes;
  return !Effects->childCount || ASTKeepSizeEffects(Context, Type, Array, Effects);
}

} // namespace

// Fully specified types ----------------------------------------------------------

bool ActFullySpecifiedTypeFromTypeSpecifier(ParseContext *Context, ParserValue &,
                                            ParserValue *Rhs) {
  // Works on the type record in place and leaves Result alone. The null set makes qualApply clear
  // the storage and skip its checks.
  return qualApply(Context, static_cast<DeclaredType *>(Rhs[0].value), nullptr, Rhs[0].token);
}

bool ActQualifiedType(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // The qualifiers are Rhs[0] and the type Rhs[1]. Both must be present, because a null set would
  // be taken by qualApply to mean that nothing was written.
  auto *Type = static_cast<DeclaredType *>(Rhs[1].value);
  if (!Type || !Rhs[0].value)
    return CountInternalError(Context->log);
  // Result is set before the checks, so it holds the type even when qualApply returns false.
  Result.value = Type;
  return qualApply(Context, Type, static_cast<TypeQualifierSet *>(Rhs[0].value), Rhs[0].token);
}

bool ActTypeOnlySpecifierFromTypeSpecifierNoArray(ParseContext *Context, ParserValue &,
                                                  ParserValue *Rhs) {
  // Passes on to the action for full types, so a type standing alone goes through the same code as
  // one in a declaration.
  return ActFullySpecifiedTypeFromTypeSpecifier(Context, Rhs[0], Rhs);
}

bool ActQualifiedTypeOnly(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return ActQualifiedType(Context, Result, Rhs);
}

// Qualifiers ---------------------------------------------------------------------

bool ActTypeQualifierFromSingleTypeQualifier(ParseContext *, ParserValue &, ParserValue *) {
  // A list of one qualifier is that qualifier's own set, so nothing has to be built.
  return true;
}

// Sets are merged from left to right into the first one: for "centroid out highp", out is merged
// into centroid's set and then highp into the result. The set of the later qualifier is not passed
// on.
bool ActNextTypeQualifier(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  auto *O = static_cast<TypeQualifierSet *>(Rhs[0].value);
  auto *N = static_cast<TypeQualifierSet *>(Rhs[1].value);
  if (!O || !N)
    return CountInternalError(Context->log);
  // The token is that of the qualifier being added, so messages point at the one that broke a rule
  // and not at the start of the declaration.
  qualMerge(Context, *O, *N, Rhs[1].token);
  Result.value = O;
  return true;
}

// These productions only rename a value, so their actions leave the set alone and report success.
#define PXC_SINGLE_QUALIFIER(Name)                                                                 \
  bool Act##Name(ParseContext *, ParserValue &, ParserValue *) { return true; }
PXC_SINGLE_QUALIFIER(SingleTypeQualifierFromStorageQualifier)
PXC_SINGLE_QUALIFIER(SingleTypeQualifierFromAuxiliaryQualifier)
PXC_SINGLE_QUALIFIER(SingleTypeQualifierFromLayoutQualifier)
PXC_SINGLE_QUALIFIER(SingleTypeQualifierFromPrecisionQualifier)
PXC_SINGLE_QUALIFIER(SingleTypeQualifierFromInterpolationQualifier)
PXC_SINGLE_QUALIFIER(SingleTypeQualifierFromInvariantQualifier)
PXC_SINGLE_QUALIFIER(SingleTypeQualifierFromPreciseQualifier)
#undef PXC_SINGLE_QUALIFIER

bool ActLayoutQualifier(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  auto *List = static_cast<LayoutListValue *>(Rhs[2].value);
  // Made before the list is looked at, because the merge counts a null set as an internal error.
  // If every identifier was refused, the set stays empty and layoutSet stays 0, so it adds
  // nothing.
  TypeQualifierSet *Set = qualNewSet(Context, Result);
  if (!Set)
    return false;
  // Every identifier in the parentheses was dropped, each with its own handling in qualLayoutId;
  // this adds one report at the layout keyword.
  if (!List || !List->first) {
    InfoLogAddDiagAt(Context->log, Rhs[0].token, DiagId::NoValidLayoutId, qualText(Rhs[0].token));
    return true;
  }
  Set->layoutSet = 1;
  Set->layouts = List->first;
  return true;
}

bool ActLayoutQualifierIdListFromLayoutQualifierId(ParseContext *Context, ParserValue &Result,
                                                   ParserValue *Rhs) {
  auto *List = static_cast<LayoutListValue *>(AllocParserRecord(Context, sizeof(LayoutListValue)));
  if (!List)
    return false;
  // The element is null when the identifier was refused; the list is made all the same, so that
  // the next identifier has something to join.
  List->first = List->last = static_cast<LayoutListElement *>(Rhs[0].value);
  Result.value = List;
  return true;
}

bool ActNextLayoutQualifier(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  auto *List = static_cast<LayoutListValue *>(Rhs[0].value);
  auto *Element = static_cast<LayoutListElement *>(Rhs[2].value);
  if (!List)
    return CountInternalError(Context->log);
  // A refused identifier is skipped. For layout(bad, location = 1) the list starts with both
  // pointers null, and location then becomes its first and last element.
  if (Element) {
    if (List->last)
      List->last->next = Element;
    else
      List->first = Element;
    List->last = Element;
  }
  Result.value = List;
  return true;
}

// A null value tells qualLayoutId that no "= value" was written, which only a standalone
// identifier allows.
bool ActLayoutQualifierIdIdentifier(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return qualLayoutId(Context, Result, Rhs[0].token, nullptr);
}
bool ActLayoutQualifierValue(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  auto *Value = static_cast<const ParseTreeNode *>(Rhs[2].value);
  // A missing expression is an internal error here; passed on as null, it would look like an
  // identifier written without a value.
  if (!Value)
    return CountInternalError(Context->log);
  return qualLayoutId(Context, Result, Rhs[0].token, Value);
}
bool ActLayoutQualifierIdShared(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // shared has an action of its own, so the id is set directly without a lookup by name. It takes
  // no value, and none is set.
  auto *Element =
      static_cast<LayoutListElement *>(AllocParserRecord(Context, sizeof(LayoutListElement)));
  if (!Element)
    return false;
  Element->name = Rhs[0].token;
  Element->id = 1; // shared
  Result.value = Element;
  return true;
}

bool ActInterpolationQualifierSmooth(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // Passes no bits: smooth leaves only interpolationSet behind.
  return qualInterpolation(Context, Result, Rhs[0].token, 0, GLSLFeature::SmoothQualifier,
                           "smooth interpolation qualifiers");
}
bool ActInterpolationQualifierFlat(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return qualInterpolation(Context, Result, Rhs[0].token, AB_Flat, GLSLFeature::FlatQualifier,
                           "flat interpolation qualifiers");
}
bool ActInterpolationQualifierNoperspective(ParseContext *Context, ParserValue &Result,
                                            ParserValue *Rhs) {
  return qualInterpolation(Context, Result, Rhs[0].token, AB_NoPerspective,
                           GLSLFeature::NoPerspectiveQualifier,
                           "noperspective interpolation qualifiers");
}

bool ActInvariantQualifier(ParseContext *Context, ParserValue &Result, ParserValue *) {
  TypeQualifierSet *Set = qualNewSet(Context, Result);
  if (!Set)
    return false;
  // The flag serves the checks for order and repetition, and the bit is what reaches the type's
  // auxiliary qualifiers.
  Set->invariantSet = 1;
  Set->auxiliary = AB_Invariant;
  return true;
}

bool ActPreciseQualifier(ParseContext *Context, ParserValue &Result, ParserValue *) {
  TypeQualifierSet *Set = qualNewSet(Context, Result);
  if (!Set)
    return false;
  Set->preciseSet = 1;
  Set->precise = 1;
  return true;
}

bool ActAuxiliaryQualifierPatch(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  TypeQualifierSet *Set = qualNewSet(Context, Result);
  if (!Set)
    return false;
  // Outside the tessellation stages the error is reported and the empty set returned, so the merge
  // goes on with patch having no effect.
  if (Context->stage != BIS_TessControl && Context->stage != BIS_TessEvaluation) {
    InfoLogAddDiagAt(Context->log, Rhs[0].token, DiagId::PatchInvalidHere);
    return true;
  }
  // storageSet is left at 0 on purpose of the merge rules: the in or out that patch qualifies can
  // then follow without counting as a second storage qualifier.
  Set->auxiliarySet = 1;
  Set->storage = Context->stage == BIS_TessControl ? GSQ_TessConstData : GSQ_TessEvalConst;
  return true;
}
bool ActAuxiliaryQualifierSample(ParseContext *Context, ParserValue &Result, ParserValue *) {
  TypeQualifierSet *Set = qualNewSet(Context, Result);
  if (!Set)
    return false;
  Set->auxiliarySet = 1;
  Set->auxiliary = AB_Sample;
  return true;
}
bool ActAuxiliaryQualifierCentroid(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // Checked before a set is made, so an unavailable centroid ends the action with no value for the
  // merge.
  if (!ContextFeatureReported(Context, Rhs[0].token, GLSLFeature::CentroidQualifier, "centroid"))
    return false;
  TypeQualifierSet *Set = qualNewSet(Context, Result);
  if (!Set)
    return false;
  Set->auxiliarySet = 1;
  Set->auxiliary = AB_Centroid;
  return true;
}

bool ActStorageQualifierConst(ParseContext *Context, ParserValue &Result, ParserValue *) {
  // Without a direction, so that the merge can tell a plain const from "const in".
  return qualStorage(Context, Result, GSQ_Const);
}
bool ActStorageQualifierAttribute(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // The feature check runs first, and only if it passes is the set made. No direction is given, so
  // the in/out check in qualApply does not apply to attribute.
  return ContextFeatureReported(Context, Rhs[0].token, GLSLFeature::AttributeQualifier,
                                "attribute") &&
         qualStorage(Context, Result, GSQ_VertexIn);
}
bool ActStorageQualifierIn(ParseContext *Context, ParserValue &Result, ParserValue *) {
  // Indexed by stage in the order vertex, fragment, compute, geometry, tessellation control,
  // tessellation evaluation. The order must match the stage numbers, and a stage outside the table
  // uses the vertex entry.
  static const uint32_t ByStage[6] = {GSQ_VertexIn,   GSQ_FragmentIn, GSQ_ComputeIn,
                                      GSQ_GeometryIn, GSQ_TessCtrlIn, GSQ_TessEvalIn};
  uint32_t Stage = Context->stage < 6 ? Context->stage : 0;
  return qualStorage(Context, Result, ByStage[Stage], GPQ_In,
                     Stage == 1 ? qualInvariantAll(Context) : 0);
}
bool ActStorageQualifierOut(ParseContext *Context, ParserValue &Result, ParserValue *) {
  // Geometry and tessellation evaluation outputs share GSQ_VertexOut, so code that tests for that
  // storage sees the outputs of all three stages.
  static const uint32_t ByStage[6] = {GSQ_VertexOut, GSQ_FragmentOut, GSQ_FragmentOut,
                                      GSQ_VertexOut, GSQ_TessCtrlOut, GSQ_VertexOut};
  uint32_t Stage = Context->stage < 6 ? Context->stage : 0;
  return qualStorage(Context, Result, ByStage[Stage], GPQ_Out,
                     Stage == 0 || Stage == 3 ? qualInvariantAll(Context) : 0);
}
bool ActStorageQualifierInout(ParseContext *Context, ParserValue &Result, ParserValue *) {
  // The storage is the same in every stage; the direction GPQ_InOut is what sets inout apart from
  // in and out.
  return qualStorage(Context, Result, GSQ_FragmentInOut, GPQ_InOut);
}
bool ActStorageQualifierVarying(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  if (!ContextFeatureReported(Context, Rhs[0].token, GLSLFeature::VaryingQualifier, "varying"))
    return false;
  // An output in the vertex stage and an input in any other. The direction stays GPQ_None, so the
  // feature check for in and out declarations is not applied to varying.
  return qualStorage(Context, Result, Context->stage == BIS_Vertex ? GSQ_VertexOut : GSQ_FragmentIn,
                     GPQ_None, qualInvariantAll(Context));
}
bool ActStorageQualifierUniform(ParseContext *Context, ParserValue &Result, ParserValue *) {
  return qualStorage(Context, Result, GSQ_Uniform);
}
bool ActStorageQualifierBuffer(ParseContext *Context, ParserValue &Result, ParserValue *) {
  return qualStorage(Context, Result, GSQ_Buffer);
}
bool ActStorageQualifierPixelLocalEXT(ParseContext *Context, ParserValue &Result,
                                      ParserValue *Rhs) {
  return qualPixelLocal(Context, Result, Rhs[0].token, GSQ_PixelLocal);
}
bool ActStorageQualifierPixelLocalOutEXT(ParseContext *Context, ParserValue &Result,
                                         ParserValue *Rhs) {
  return qualPixelLocal(Context, Result, Rhs[0].token, GSQ_PixelLocalOut);
}
bool ActStorageQualifierPixelLocalInEXT(ParseContext *Context, ParserValue &Result,
                                        ParserValue *Rhs) {
  return qualPixelLocal(Context, Result, Rhs[0].token, GSQ_PixelLocalIn);
}
bool ActStorageQualifierShared(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // Reported but still given its storage, so the rest of the declaration is handled as written.
  if (Context->stage != BIS_Compute)
    InfoLogAddDiagAt(Context->log, Rhs[0].token, DiagId::SharedOutsideCompute);
  return qualStorage(Context, Result, GSQ_Shared);
}
bool ActStorageQualifierCoherent(ParseContext *Context, ParserValue &Result, ParserValue *) {
  // The five memory qualifiers use the bits 1, 2, 4, 8 and 16. They must stay distinct, as the
  // merge joins them with OR: coherent readonly gives 1 | 8 = 9.
  return qualMemory(Context, Result, 1);
}
bool ActStorageQualifierVolatile(ParseContext *Context, ParserValue &Result, ParserValue *) {
  return qualMemory(Context, Result, 2);
}
bool ActStorageQualifierRestrict(ParseContext *Context, ParserValue &Result, ParserValue *) {
  return qualMemory(Context, Result, 4);
}
bool ActStorageQualifierReadonly(ParseContext *Context, ParserValue &Result, ParserValue *) {
  return qualMemory(Context, Result, 8);
}
bool ActStorageQualifierWriteonly(ParseContext *Context, ParserValue &Result, ParserValue *) {
  // qualApply tests this bit by its number to allow an image uniform without a layout, so the two
  // must change together.
  return qualMemory(Context, Result, 16);
}
bool ActStorageQualifierSubroutine(ParseContext *Context, ParserValue &Result, ParserValue *) {
  TypeQualifierSet *Set = qualNewSet(Context, Result);
  if (!Set)
    return false;
  // storageSet stays 0, which lets a following uniform reach step 7 of the merge and form a
  // subroutine uniform.
  Set->subroutineSet = 1;
  Set->storage = GSQ_SubroutineType;
  return true;
}
bool ActSubroutineTypeList(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // The set that gathered the type names becomes the qualifier's own set, so its subroutineTypes
  // need no copying.
  auto *Listed = static_cast<TypeQualifierSet *>(Rhs[2].value);
  if (!Listed)
    return CountInternalError(Context->log);
  Listed->subroutineSet = 1;
  // Differs from the bare keyword's storage: it makes qualApply copy the listed types into the
  // declared type.
  Listed->storage = GSQ_Subroutine;
  Result.value = Listed;
  return true;
}

// type_name_list gathers its types in a set of its own.
bool ActEmptySubroutineTypeList(ParseContext *Context, ParserValue &Result, ParserValue *) {
  // An empty list still yields a set, since ActSubroutineTypeList counts a null one as an internal
  // error.
  return qualNewSet(Context, Result) != nullptr;
}
bool ActFirstSubroutineTypeName(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  TypeQualifierSet *Set = qualNewSet(Context, Result);
  // The set is tested first, so a failed allocation never reaches the call that adds the name.
  return Set && ASTAddSubroutineToList(Context, Set, Rhs[0].token);
}
bool ActNextSubroutineTypeName(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  auto *Set = static_cast<TypeQualifierSet *>(Rhs[0].value);
  if (!Set)
    return CountInternalError(Context->log);
  // The same set is handed on through the whole list; each name is added to it and no new set is
  // made.
  Result.value = Set;
  return ASTAddSubroutineToList(Context, Set, Rhs[2].token);
}

bool ActPrecisionQualifierHighp(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return qualPrecision(Context, Result, Rhs[0].token, GP_High);
}
bool ActPrecisionQualifierMediump(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return qualPrecision(Context, Result, Rhs[0].token, GP_Medium);
}
bool ActPrecisionQualifierLowp(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return qualPrecision(Context, Result, Rhs[0].token, GP_Low);
}

// Type specifiers ----------------------------------------------------------------

bool ActTypeSpecifierNoArray(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // A null type, from a failed allocation or a missing specifier, makes the action fail.
  Result.value = qualTypeOf(Context, Rhs[0]);
  return Result.value != nullptr;
}

bool ActTypeSpecifierFromTypeSpecifierNoArray(ParseContext *, ParserValue &, ParserValue *) {
  return true;
}

bool ActArrayTypeSpecifier(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // The element type is built first and the dimensions are then added to the same record, so a
  // struct's size effects are already in place when the array's are kept.
  DeclaredType *Type = qualTypeOf(Context, Rhs[0]);
  Result.value = Type;
  return Type && qualArrayType(Context, Type, Rhs[1].token,
                               static_cast<const ArraySpecifierValue *>(Rhs[1].value));
}

// Expanded once for each entry of the .def list. Row is the type code stored in the value, so a
// new keyword needs an entry there and no code here.
#define GLSL_TYPE_KEYWORD_ACTION(Name, Row)                                                        \
  bool Act##Name(ParseContext *Context, ParserValue &Result, ParserValue *) {                      \
    return qualTypeKeyword(Context, Result, Row);                                                  \
  }
#include "glsl/frontend/sema/TypeKeywordActions.def"

// A TYPE_NAME: a struct, or a subroutine type.
bool ActTypeSpecifierNonarrayTypeName(ParseContext *Context, ParserValue &Result,
                                      ParserValue *Rhs) {
  const char *Name = qualText(Rhs[0].token);
  SymbolId Id = 0;
  uint32_t Code = GTS_Struct;
  // Structs are searched first. Only when none is found is the name looked up as a subroutine
  // type, under the internal name those are stored by.
  if (StructDefinition *Definition =
          FindStructDefinition(Context->compilerData, Context->programTable, Name, &Id)) {
    (void)Definition;
  } else {
    char *Internal = MakeSubroutineTypeName(Name);
    if (!Internal)
      return CountOutOfMemory(Context->log);
    // The return value is not used: whether the name was found is judged by Id, which starts at 0.
    SymTabFindByName(Context->programTable, Internal, &Id, false);
    // The internal name is owned here and needed only for the lookup.
    std::free(Internal);
    Code = GTS_Subroutine;
  }
  // Reported without stopping. The value is still made, with the id 0 and the subroutine code, so
  // the rest of the declaration can be parsed.
  if (!Id)
    InfoLogAddDiagAt(Context->log, Rhs[0].token, DiagId::UndeclaredIdentifier, Name);
  if (!qualTypeKeyword(Context, Result, Code))
    return false;
  // The cast relies on qualTypeKeyword having just stored a TypeSpecifierValue in Result.
  static_cast<TypeSpecifierValue *>(Result.value)->id = Id;
  return true;
}

// An inline struct definition: its id comes with the struct declarations.
bool ActTypeSpecifierNonarrayFromStructSpecifier(ParseContext *Context, ParserValue &Result,
                                                 ParserValue *Rhs) {
  auto *Struct = static_cast<TypeSpecifierValue *>(Rhs[0].value);
  // A new value is made with the marker code, which qualTypeOf later turns into GTS_Struct plus
  // the inline flag. The id and the size effects are carried over from the struct's own value.
  if (!qualTypeKeyword(Context, Result, kTypeInlineStruct))
    return false;
  auto *Value = static_cast<TypeSpecifierValue *>(Result.value);
  // A struct specifier without a value gives the id 0 and no effects, and the action still
  // succeeds.
  Value->id = Struct ? Struct->id : 0;
  Value->sizeEffects = Struct ? Struct->sizeEffects : nullptr;
  return true;
}

// Array specifiers ---------------------------------------------------------------

namespace {

// A null Array starts a new specifier and a null Size stands for empty brackets. Dimensions are
// appended, so [2][3] is held as 2, then 3, with count 2.
bool qualAppendDimension(ParseContext *Context, ParserValue &Result, ArraySpecifierValue *Array,
                         ScannerToken *Bracket, ParseTreeNode *Size) {
  if (!Array) {
    Array =
        static_cast<ArraySpecifierValue *>(AllocParserRecord(Context, sizeof(ArraySpecifierValue)));
    if (!Array)
      return false;
  }
  auto *Node =
      static_cast<ArrayDimensionNode *>(AllocParserRecord(Context, sizeof(ArrayDimensionNode)));
  if (!Node)
    return false;
  Node->size = Size;
  Node->token = Bracket;
  // last is null only for a new specifier, whose first dimension also has to set first.
  if (Array->last)
    Array->last->next = Node;
  else
    Array->first = Node;
  Array->last = Node;
  // Kept in step with the list, so the number of dimensions is known without walking it.
  ++Array->count;
  Result.value = Array;
  return true;
}

} // namespace

bool ActUnsizedDimension(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // The first dimension has no specifier to extend, so null is passed and one is created; the
  // token is the bracket's.
  return qualAppendDimension(Context, Result, nullptr, Rhs[0].token, nullptr);
}
bool ActSizedDimension(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // The size expression is stored unevaluated; it is checked later, when qualArrayType handles the
  // whole specifier.
  return qualAppendDimension(Context, Result, nullptr, Rhs[0].token,
                             static_cast<ParseTreeNode *>(Rhs[1].value));
}
bool ActNextUnsizedDimension(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  // In the actions for further dimensions, Rhs[0] is the specifier so far. This moves the bracket
  // to Rhs[1] and the size to Rhs[2], one place on from the first dimension.
  return qualAppendDimension(Context, Result, static_cast<ArraySpecifierValue *>(Rhs[0].value),
                             Rhs[1].token, nullptr);
}
bool ActNextSizedDimension(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return qualAppendDimension(Context, Result, static_cast<ArraySpecifierValue *>(Rhs[0].value),
                             Rhs[1].token, static_cast<ParseTreeNode *>(Rhs[2].value));
}

} // namespace pxc
