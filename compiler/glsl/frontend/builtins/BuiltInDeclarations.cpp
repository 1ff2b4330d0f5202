//===- BuiltInDeclarations.cpp - Declaring the built-ins of a compile -----===//
//
// The machinery every section uses: the feature guard, the declaration of
// variables, functions, constructors and blocks. The order of the sections
// and the reset of a kept table are in BuiltInSymbols.cpp.
// Nothing here writes to the info log except a limit that cannot size a
// built-in array; every failed allocation or table operation counts an
// internal error and the run goes on.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/builtins/BuiltInDeclarations.h"

#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/sema/StructsAndBlocks.h"
#include "glsl/frontend/sema/SymbolNames.h"
#include "glsl/frontend/sema/SymbolTableAdds.h"
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/GLSLDiagnostics.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/NameHashSet.h"
#include "glsl/frontend/support/StringArena.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace pxc {

namespace {

// The name of a limit word as tools print it ("MaxClipDistances").
const char *limitWordName(uint32_t Word) {
  static const char *const Names[] = {
#define GLSL_LIMIT(Word, Name, Default) #Name,
#include "glsl/frontend/builtins/BuiltInLimits.def"
#undef GLSL_LIMIT
  };
  return Word < sizeof(Names) / sizeof(Names[0]) ? Names[Word] : "limit";
}

// A variable record of the function machinery: no storage, no precision,
// not an array, assignable, a built-in declared by no shader.
FullySpecifiedType builtInLocal(const QualifiedType &Type, uint32_t FeatureWord) {
  // Copied from a blank made once: every parameter of every overload
  // starts here.
  static const FullySpecifiedType Blank = [] {
    FullySpecifiedType B;
    ASTInitFullySpecifiedType(&B);
    return B;
  }();
  FullySpecifiedType V = Blank;
  V.type = Type;
  V.type.storageQualifier = GSQ_None;
  V.type.precision = GP_None;
  V.type.memberPrecision = GP_NotRecorded;
  V.arrayKind = AK_None;
  V.lvalueStatus = LVS_Assignable;
  V.usageFlags = UF_BuiltIn;
  V.declaringShader = -1;
  V.featureWord = FeatureWord;
  return V;
}

// The parameter record of a ParamTypeCode; Size receives the array's one
// dimension (the record points at it).
QualifiedType decodeParameter(ParamTypeCode Code, int32_t *Size) {
  QualifiedType P = {};
  P.typeSpecifier = Code & 0xff;
  P.parameterQualifier = (Code >> 8) & 0xff;
  if (!P.parameterQualifier)
    P.parameterQualifier = GPQ_In;
  P.storageQualifier = GSQ_None;
  P.memberPrecision = GP_NotRecorded;
  if (uint32_t Marker = Code >> 16) {
    *Size = Marker == 3 ? 3 : 4;
    P.parameterQualifier = GPQ_In;
    P.arrayDimensionCount = 1;
    P.arraySizes = Size;
  }
  return P;
}

// The signature prefix of a method kind; null for a plain function.
const char *methodPrefix(uint32_t MethodKind) {
  switch (MethodKind) {
  case BIMK_Array:
    return "#array";
  case BIMK_Vector:
    return "#vector";
  case BIMK_Matrix:
    return "#matrix";
  default:
    return nullptr;
  }
}

// The return-value names of the built-in overloads ("@returnval_" and the
// signature) depend only on a request's name, method kind and parameter
// codes, never on a compile: each is made once per process, with its
// signature's hashes, and shared by every compiler context, so that a
// compile only inserts symbols (pointing at the shared text). The
// entries are never freed (reachable through the cache for the process's
// lifetime) and never iterated where order shows; the tables bound their
// number.
// An overload's shared names: its plain name, its return value's, and its
// signature (the text after "@returnval_") with the signature's key.
struct SharedOverloadNames {
  const char *plainName;
  const char *returnValueName;
  SymbolNameKey signature;
};

// Overloads whose shared names are looked up under one lock.
constexpr uint32_t kSharedNamesBatch = 32;

// An overload's cache key: the method kind, the name and its NUL (the
// request's part, hashed once per request), then the parameter codes.
struct OverloadKey {
  char text[256];
  size_t prefixLength; // 0: the request's key does not fit
  uint64_t prefixHash;
  size_t length;
  uint64_t hash;
};

class SharedReturnValueNames {
public:
  static SharedReturnValueNames &get() {
    static SharedReturnValueNames *Cache = new SharedReturnValueNames;
    return *Cache;
  }

  // The request's part of its overloads' keys.
  static void startKey(const BuiltInFunctionRequest &Request, size_t NameLength, OverloadKey *Key) {
    Key->prefixLength = 0;
    size_t Prefix = 1 + NameLength + 1;
    if (Prefix + 4 * size_t(Request.parameterCount) > sizeof(Key->text))
      return;
    Key->text[0] = char(Request.methodKind);
    std::memcpy(Key->text + 1, Request.name, NameLength + 1);
    uint64_t Hash = 14695981039346656037ull; // FNV-1a
    for (size_t I = 0; I < Prefix; ++I)
      Hash = (Hash ^ static_cast<unsigned char>(Key->text[I])) * 1099511628211ull;
    Key->prefixLength = Prefix;
    Key->prefixHash = Hash;
  }

  // The names of each of Count overloads from First that the cache holds,
  // under one lock; Found[i] tells which.
  void find(const BuiltInFunctionRequest &Request, OverloadKey *Key, uint32_t First, uint32_t Count,
            SharedOverloadNames *Out, bool *Found) {
    std::shared_lock<std::shared_mutex> Reading(Lock);
    for (uint32_t I = 0; I < Count; ++I) {
      const Slot *Hit = overloadKey(Request, First + I, Key) ? find(*Key) : nullptr;
      Found[I] = Hit != nullptr;
      if (Hit)
        Out[I] = Hit->names;
    }
  }

  // Makes the names of an overload find did not find; false when not
  // shareable or out of memory.
  bool make(SymbolTable *Table, const BuiltInFunctionRequest &Request, uint32_t Overload,
            const QualifiedType *Parameters, OverloadKey *Key, SharedOverloadNames *Out) {
    if (!overloadKey(Request, Overload, Key))
      return false;
    char *Signature = MakeFunctionSignatureName(Table, methodPrefix(Request.methodKind),
                                                Request.name, Request.parameterCount, Parameters);
    if (!Signature)
      return false;
    size_t Length = Key->length;
    size_t SignatureLength = std::strlen(Signature);
    auto *Block = static_cast<char *>(FrontEndMalloc(Length + 11 + SignatureLength + 1));
    if (!Block) {
      std::free(Signature);
      return false;
    }
    std::memcpy(Block, Key->text, Length);
    char *Made = Block + Length;
    std::memcpy(Made, "@returnval_", 11);
    std::memcpy(Made + 11, Signature, SignatureLength + 1);
    std::free(Signature);
    SharedOverloadNames Names = {Block + 1, Made, SymbolNameKeyOf(Made + 11)};
    std::unique_lock<std::shared_mutex> Writing(Lock);
    if (const Slot *Found = find(*Key)) { // another context made it meanwhile
      std::free(Block);
      *Out = Found->names;
      return true;
    }
    if (!insert(Block, Length, Key->hash, Names)) {
      std::free(Block);
      return false;
    }
    *Out = Names;
    return true;
  }

private:
  // Completes Key with the overload's codes; false when the overload is
  // not shareable.
  static bool overloadKey(const BuiltInFunctionRequest &Request, uint32_t Overload,
                          OverloadKey *Key) {
    if (!Key->prefixLength)
      return false;
    const ParamTypeCode *Codes = Request.overloadCodes(Overload);
    uint64_t Hash = Key->prefixHash;
    char *Out = Key->text + Key->prefixLength;
    for (uint32_t P = 0; P < Request.parameterCount; ++P) {
      ParamTypeCode Code = Codes[P];
      if ((Code & 0xff) == GTS_Struct) // named through the table
        return false;
      std::memcpy(Out + 4 * P, &Code, 4);
      Hash = (Hash ^ Code) * 0x9E3779B97F4A7C15ull;
    }
    Key->length = Key->prefixLength + 4 * size_t(Request.parameterCount);
    Key->hash = Hash ^ (Hash >> 32);
    return true;
  }

  // Open addressing, linear probing, at most half full: a lookup mostly
  // reads one slot and the key it names.
  struct Slot {
    uint64_t hash;
    const char *key; // null: empty
    size_t length;
    SharedOverloadNames names;
  };

  const Slot *find(const OverloadKey &Key) const {
    if (!Slots)
      return nullptr;
    size_t Mask = Capacity - 1;
    for (size_t S = Key.hash & Mask; Slots[S].key; S = (S + 1) & Mask)
      if (Slots[S].hash == Key.hash && Slots[S].length == Key.length &&
          std::memcmp(Slots[S].key, Key.text, Key.length) == 0)
        return &Slots[S];
    return nullptr;
  }

  // False when out of memory (the table stays as it was).
  bool insert(const char *Key, size_t Length, uint64_t Hash, const SharedOverloadNames &Names) {
    if (2 * (Used + 1) > Capacity) {
      size_t Grown = Capacity ? 2 * Capacity : 4096;
      auto *Fresh = static_cast<Slot *>(FrontEndCalloc(Grown, sizeof(Slot)));
      if (!Fresh)
        return false;
      Slot *Old = Slots;
      size_t OldCapacity = Capacity;
      Slots = Fresh;
      Capacity = Grown;
      for (size_t I = 0; I < OldCapacity; ++I)
        if (Old[I].key)
          place(Old[I]);
      std::free(Old);
    }
    place(Slot{Hash, Key, Length, Names});
    ++Used;
    return true;
  }

  void place(const Slot &E) {
    size_t Mask = Capacity - 1;
    size_t S = E.hash & Mask;
    while (Slots[S].key)
      S = (S + 1) & Mask;
    Slots[S] = E;
  }

  std::shared_mutex Lock;
  Slot *Slots = nullptr;
  size_t Capacity = 0;
  size_t Used = 0;
};

// A variable of the function machinery (an overload's return value or a
// parameter), made in place in the table's arena: no storage, no
// precision, assignable, a built-in declared by no shader, owning at most
// a parameter's one array dimension. Its name outlives the table; no
// lookup reaches it (the overload's scope closes at once).
bool addBuiltInLocal(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                     uint32_t NameLength, const QualifiedType &Type, uint32_t UsageFlags,
                     uint32_t FeatureWord, SymbolId *IdOut) {
  static const FullySpecifiedType Blank = [] {
    FullySpecifiedType B;
    ASTInitFullySpecifiedType(&B);
    B.type.storageQualifier = GSQ_None;
    B.arrayKind = AK_None;
    B.lvalueStatus = LVS_Assignable;
    B.declaringShader = -1;
    B.positionPattern = PositionPattern{3, 0, 0, 0, {0, 0, 0, 0}};
    return B;
  }();
  *IdOut = 0;
  auto *V = static_cast<FullySpecifiedType *>(
      ArenaAllocRecord(&Table->arena, sizeof(FullySpecifiedType), false));
  if (!V)
    return ReportOutOfMemoryZero(State);
  *V = Blank;
  V->type.parameterQualifier = Type.parameterQualifier;
  V->type.typeSpecifier = Type.typeSpecifier;
  V->usageFlags = UsageFlags;
  V->featureWord = FeatureWord;
  if (Type.arrayDimensionCount) {
    V->arraySize = Type.arraySizes[0];
    V->arrayKind = AK_Sized;
    if (!CopyArrayDimensions(&V->type, &Type))
      return ReportOutOfMemoryZero(State);
  }
  // Only a parameter's dimension is owned: the other records need no
  // release, and a table's destruction skips thousands of calls.
  SymbolReleaseFn Release = Type.arrayDimensionCount ? FreePooledTypeWithIds : nullptr;
  SymbolId Id = 0;
  if (!SymTabAddUnlistedLasting(Table, Name, NameLength, V, sizeof(FullySpecifiedType), &Id,
                                Release)) {
    FreePooledTypeWithIds(V);
    return ReportInternalErrorZero(State);
  }
  V->symbolId = Id;
  *IdOut = Id;
  return true;
}

// The names of an overload the cache cannot share, in the table's arena.
bool ownOverloadNames(GLSLCompilerState *State, SymbolTable *Table,
                      const BuiltInFunctionRequest &Request, size_t NameLength,
                      const QualifiedType *Parameters, SharedOverloadNames *Out) {
  char *Made = MakeFunctionSignatureName(Table, methodPrefix(Request.methodKind), Request.name,
                                         Request.parameterCount, Parameters);
  if (!Made)
    return ReportOutOfMemoryZero(State);
  std::string Own = std::string("@returnval_") + Made;
  std::free(Made);
  char *ReturnValueName = ArenaCopyText(&Table->arena, Own.data(), Own.size());
  char *PlainName = ArenaCopyText(&Table->arena, Request.name, NameLength);
  if (!ReturnValueName || !PlainName)
    return ReportOutOfMemoryZero(State);
  *Out = {PlainName, ReturnValueName, SymbolNameKeyOf(ReturnValueName + 11)};
  return true;
}

// One overload of a request: its return-value variable and parameters in a
// scope of their own, then the function symbol under its signature, each
// record made in place. Parameters, decoded into the table's arena with
// their dimensions on the caller's stack, become the function record's.
bool declareOverload(GLSLCompilerState *State, SymbolTable *Table,
                     const BuiltInFunctionRequest &Request, uint32_t Overload,
                     QualifiedType *Parameters, const uint32_t *ParameterNameLengths,
                     const SharedOverloadNames &Names) {
  uint32_t Count = Request.parameterCount;
  uint32_t Word = State->admittedFeatureWord;
  auto *F = static_cast<FunctionRecord *>(SymTabAllocRecord(Table, sizeof(FunctionRecord)));
  SymbolId *Ids = nullptr;
  if (F && Count)
    Ids = static_cast<SymbolId *>(
        ArenaAllocRecord(&Table->arena, sizeof(SymbolId) * size_t(Count), false));
  if (!F || (Count && !Ids))
    return ReportOutOfMemoryZero(State);
  QualifiedType ReturnType = {};
  ReturnType.typeSpecifier = Request.returnTypes[Overload];
  ReturnType.storageQualifier = GSQ_None;
  ReturnType.memberPrecision = GP_NotRecorded;
  bool Pushed = SymTabPushUnhashedScope(Table);
  // Nothing looks a built-in's return value up by name: it is reached
  // through the function record.
  bool Ok = Pushed && addBuiltInLocal(State, Table, Names.returnValueName,
                                      uint32_t(11 + Names.signature.length), ReturnType,
                                      UF_BuiltIn | UF_Assigned, Word, &F->returnValueId);
  for (uint32_t I = 0; Ok && I < Count; ++I) {
    // The one invariant of a compiler-made parameter the codes can break.
    if (Parameters[I].parameterQualifier < GPQ_In || Parameters[I].parameterQualifier > GPQ_InOut)
      ReportInternalErrorZero(State);
    // The request's names are checked once, apart.
    Ok = addBuiltInLocal(State, Table, Request.parameterNames[I], ParameterNameLengths[I],
                         Parameters[I], UF_BuiltIn, Word, &Ids[I]);
  }
  if (Pushed)
    Ok = SymTabPopUnhashedScope(Table) && Ok;
  if (!Ok) {
    if (!Pushed)
      ReportOutOfMemoryZero(State);
    return false;
  }
  F->kind = SK_Function;
  F->name = const_cast<char *>(Names.plainName); // only read through the record
  F->functionKind = Request.methodKind == BIMK_None ? 4 : 6;
  F->unnamedWord = 0x7FFFFFFF;
  F->returnType = ReturnType;
  F->parameterCount = Count;
  F->parameterIds = Ids;
  F->parameterTypes = Count ? Parameters : nullptr;
  F->builtinNumber = Request.number;
  F->methodKind = Request.methodKind;
  F->featureWord = Word;
  // The record takes the decoded types as they are, but for a dimension
  // of its own in place of the caller's. A built-in is never a caller and
  // has no implementations: its record owns those dimensions alone, and
  // without them needs no release.
  SymbolReleaseFn Release = nullptr;
  for (uint32_t I = 0; I < Count; ++I) {
    if (!Parameters[I].arrayDimensionCount)
      continue;
    Release = FreePooledFunctionRecord;
    const QualifiedType Decoded = Parameters[I];
    Parameters[I].arraySizes = nullptr;
    Parameters[I].arrayDimensionCount = 0;
    if (Ok)
      Ok = CopyArrayDimensions(&Parameters[I], &Decoded);
  }
  if (!Ok) {
    FreePooledFunctionRecord(F);
    return ReportOutOfMemoryZero(State);
  }
  if (!SymTabAddKeyed(Table, Names.signature, F, sizeof(FunctionRecord), false, nullptr, Release)) {
    FreePooledFunctionRecord(F);
    return ReportInternalErrorZero(State);
  }
  return true;
}

} // namespace

// --- The run ----------------------------------------------------------------

bool BuiltInRun::available(GLSLFeature Feature, std::initializer_list<uint32_t> Extensions) {
  return BuiltInFeatureAvailable(state, Feature, Extensions);
}

std::vector<uint32_t> BuiltInRun::takeList() {
  if (spareLists.empty())
    return {};
  std::vector<uint32_t> List = std::move(spareLists.back());
  spareLists.pop_back();
  return List;
}

void BuiltInRun::giveList(std::vector<uint32_t> &&List) {
  List.clear();
  spareLists.push_back(std::move(List));
}

bool BuiltInRun::named(const char *Name) const {
  bool Named = !identifiers || NameHashSetContains(identifiers, Name);
  if (answers && Name) {
    answers->push_back(Named ? '+' : '-');
    answers->append(Name);
    answers->push_back('\0');
  }
  return Named;
}

int32_t BuiltInRun::limit(uint32_t Word) const {
  return Word < GLSL_LIMIT_WORD_COUNT ? data->builtInLimits[Word] : 0;
}

const int32_t *BuiltInRun::limitWord(uint32_t Word) const {
  return Word < GLSL_LIMIT_WORD_COUNT ? &data->builtInLimits[Word] : nullptr;
}

bool BuiltInRun::arraySizeFromLimit(uint32_t Word, int32_t *Size) {
  int32_t Value = limit(Word);
  if (Word >= GLSL_LIMIT_WORD_COUNT || Value < -1) {
    InfoLogAddDiag(StateInfoLog(state), DiagId::BuiltInArrayLimitBelowUnsized, limitWordName(Word),
                   int(Value));
    *Size = 0;
    return false;
  }
  *Size = Value;
  return true;
}

uint32_t BuiltInRun::precisionWord(BuiltInPrecisionWord W) const {
  return uint32_t(W) < uint32_t(GLSL_BUILTIN_PRECISION_COUNT) ? data->builtInPrecisions[W] : 0;
}

uint32_t BuiltInRun::declaredPrecision(uint32_t Type, uint32_t Precision) const {
  return TypeTakesPrecision(Type) && !isES() ? uint32_t(GP_High) : Precision;
}

bool BuiltInRun::isES() const { return data->languageProfile == GLA_ES; }

bool BuiltInRun::isExtensionEnabled(uint32_t Extension) const {
  return ExtensionSetHas(state->enabledExtensions, Extension);
}

BuiltInOverloads::BuiltInOverloads(BuiltInRun &R, uint32_t N, const char *F,
                                   std::initializer_list<const char *> P, uint32_t M)
    : BuiltInOverloads(R, N, F, P.begin(), uint32_t(P.size()), M) {}

// Most requests of a compile name functions the source never calls: those
// keep nothing.
BuiltInOverloads::BuiltInOverloads(BuiltInRun &R, uint32_t N, const char *F, const char *const *P,
                                   uint32_t Count, uint32_t M)
    : Run(R), Number(N), MethodKind(M), Name(F), Wanted(R.named(F)) {
  if ((!P && Count) || Count > kMaxBuiltInParameters) {
    ReportInternalErrorZero(R.state);
    Wanted = false;
  }
  if (!Wanted)
    return;
  std::copy(P, P + Count, ParameterNames);
  ParameterCount = Count;
  Returns = R.takeList();
  Codes = R.takeList();
}

BuiltInOverloads::~BuiltInOverloads() {
  if (!Wanted)
    return;
  Run.giveList(std::move(Returns));
  Run.giveList(std::move(Codes));
}

void BuiltInOverloads::add(uint32_t ReturnType, std::initializer_list<ParamTypeCode> Parameters) {
  add(ReturnType, Parameters.begin(), uint32_t(Parameters.size()));
}

void BuiltInOverloads::add(uint32_t ReturnType, const ParamTypeCode *Parameters, uint32_t Count) {
  if (!Wanted)
    return;
  if (Count != ParameterCount || (Count && !Parameters)) {
    ReportInternalErrorZero(Run.state);
    return;
  }
  Returns.push_back(ReturnType);
  Codes.insert(Codes.end(), Parameters, Parameters + Count);
}

bool BuiltInOverloads::declare() {
  uint32_t Overloads = uint32_t(Returns.size());
  bool Ok = true;
  if (Overloads) {
    BuiltInFunctionRequest Request = {Number,    MethodKind,     Name,           ParameterNames,
                                      Overloads, ParameterCount, Returns.data(), Codes.data()};
    Ok = DeclareBuiltInFunction(Run.state, Run.table, Run.identifiers, Request);
  }
  Returns.clear();
  Codes.clear();
  return Ok;
}

// --- The guard ----------------------------------------------------------------

bool BuiltInFeatureAvailable(GLSLCompilerState *State, GLSLFeature Feature,
                             std::initializer_list<uint32_t> Extensions) {
  const GLSLCompilerData *Data = State->owner;
  uint32_t Api = Data ? Data->languageProfile : 0;
  uint32_t Deprecation = Data ? Data->deprecationVersion : 0;
  uint32_t Word = getFeatureVersionWord(Api, Feature);
  uint32_t Check = GLSLCheckFeatureVersion(State->languageVersion, Deprecation, Word);
  bool Admitted = Check >= 4;
  for (auto E = Extensions.begin(); !Admitted && E != Extensions.end(); ++E) {
    if (*E >= NumGLSLExtensions) {
      ReportInternalErrorZero(State);
      continue;
    }
    Admitted = ExtensionSetHas(State->enabledExtensions, *E); // not marked used
  }
  // A compatibility profile keeps what the core profile removed, from the
  // version that deprecated it.
  if (!Admitted && Check == 1 && Data && Data->compatibility) {
    uint32_t Deprecated = versionWordDeprecated(Word);
    Admitted = Deprecated && State->languageVersion >= Deprecated && Deprecation <= Deprecated;
  }
  if (Admitted)
    State->admittedFeatureWord = Word;
  return Admitted;
}

// --- Variables ----------------------------------------------------------------

FullySpecifiedType *DeclareBuiltInVariable(BuiltInRun &Run, const char *Name, uint32_t BuiltInId,
                                           uint32_t Storage, uint32_t Type, uint32_t Precision,
                                           SymbolId StructId, int32_t ArraySize,
                                           uint32_t ConstantSize, const void *ConstantValue) {
  GLSLCompilerState *State = Run.state;
  Run.lastVariableId = 0;
  QualifiedType Q = {};
  Q.parameterQualifier = 0;
  Q.precision = Run.declaredPrecision(Type, Precision);
  Q.memberPrecision = GP_NotRecorded;
  Q.storageQualifier = Storage;
  Q.typeSpecifier = Type;
  Q.structId = StructId;
  int32_t Size = ArraySize;
  if (ArraySize != 0) {
    Q.arrayDimensionCount = 1;
    Q.arraySizes = &Size;
  }
  VariableFacts Facts;
  Facts.builtIn = true;
  Facts.builtInId = BuiltInId;
  Facts.usageFlags = UF_BuiltIn;
  Facts.constantSize = ConstantSize;
  Facts.constantValue = ConstantValue;
  SymbolId Id = DeclareVariable(State, nullptr, Run.table, nullptr, Name, Q, Facts);
  if (!Id) {
    ReportInternalErrorZero(State);
    return nullptr;
  }
  auto *Record = static_cast<FullySpecifiedType *>(
      SymTabGetCheckedData(State, Run.table, Id, true, SK_Variable));
  if (!Record)
    return nullptr;
  Record->featureWord = State->admittedFeatureWord;
  Run.lastVariableId = Id;
  return Record;
}

FullySpecifiedType *DeclareBuiltInVariableIfUsed(BuiltInRun &Run, const char *Name,
                                                 uint32_t BuiltInId, uint32_t Storage,
                                                 uint32_t Type, uint32_t Precision,
                                                 SymbolId StructId, int32_t ArraySize,
                                                 uint32_t ConstantSize, const void *ConstantValue) {
  if (!Run.named(Name)) {
    Run.lastVariableId = 0;
    return nullptr;
  }
  return DeclareBuiltInVariable(Run, Name, BuiltInId, Storage, Type, Precision, StructId, ArraySize,
                                ConstantSize, ConstantValue);
}

SymbolId LastBuiltInVariableId(const BuiltInRun &Run) { return Run.lastVariableId; }

// --- Functions and constructors ---------------------------------------------

bool DeclareBuiltInFunction(GLSLCompilerState *State, SymbolTable *Table,
                            const NameHashSet *Identifiers, const BuiltInFunctionRequest &Request) {
  if (Identifiers && !NameHashSetContains(Identifiers, Request.name))
    return true;
  uint32_t Count = Request.parameterCount;
  if (Count > kMaxBuiltInParameters || !Table)
    return ReportInternalErrorZero(State);
  // The overloads' scopes are not hashed, so a name given twice is refused
  // here, once for all of them.
  uint32_t NameLengths[kMaxBuiltInParameters];
  for (uint32_t I = 0; I < Count; ++I) {
    const char *Name = Request.parameterNames[I];
    NameLengths[I] = Name ? uint32_t(std::strlen(Name)) : 0;
    for (uint32_t Before = 0; Before < I; ++Before)
      if (Name && Request.parameterNames[Before] &&
          std::strcmp(Name, Request.parameterNames[Before]) == 0)
        return ReportInternalErrorZero(State);
  }
  SharedReturnValueNames &Cache = SharedReturnValueNames::get();
  size_t NameLength = std::strlen(Request.name);
  OverloadKey Key;
  SharedReturnValueNames::startKey(Request, NameLength, &Key);
  int32_t Sizes[kMaxBuiltInParameters];
  // The cache is read a batch of overloads at a time, under one lock.
  SharedOverloadNames Names[kSharedNamesBatch];
  bool Found[kSharedNamesBatch];
  for (uint32_t First = 0; First < Request.overloadCount; First += kSharedNamesBatch) {
    uint32_t Batch = std::min(kSharedNamesBatch, Request.overloadCount - First);
    Cache.find(Request, &Key, First, Batch, Names, Found);
    for (uint32_t B = 0; B < Batch; ++B) {
      uint32_t O = First + B;
      const ParamTypeCode *Codes = Request.overloadCodes(O);
      QualifiedType *Parameters = nullptr;
      if (Count) {
        Parameters = static_cast<QualifiedType *>(
            ArenaAllocRecord(&Table->arena, sizeof(QualifiedType) * size_t(Count), false));
        if (!Parameters) {
          ReportOutOfMemoryZero(State);
          return ReportInternalErrorZero(State);
        }
      }
      for (uint32_t P = 0; P < Count; ++P)
        Parameters[P] = decodeParameter(Codes[P], &Sizes[P]);
      bool Named = Found[B] || Cache.make(Table, Request, O, Parameters, &Key, &Names[B]) ||
                   ownOverloadNames(State, Table, Request, NameLength, Parameters, &Names[B]);
      // A failed overload ends the request; those before it stay.
      if (!Named || !declareOverload(State, Table, Request, O, Parameters, NameLengths, Names[B]))
        return ReportInternalErrorZero(State);
    }
  }
  return true;
}

bool DeclareBuiltInConstructor(BuiltInRun &Run, uint32_t Type) {
  GLSLCompilerState *State = Run.state;
  const char *Keyword = TypeKeyword(Type);
  if (!Keyword)
    return ReportInternalErrorZero(State);
  QualifiedType Q = {};
  Q.typeSpecifier = Type;
  FullySpecifiedType Value = builtInLocal(Q, State->admittedFeatureWord);
  Value.usageFlags = UF_BuiltIn | UF_Assigned;
  SymbolId ValueId = 0;
  if (!ASTAddVariableSymbol(State, Run.table,
                            (std::string("@constructor_returnval@") + Keyword).c_str(), &Value,
                            &ValueId))
    return ReportInternalErrorZero(State);
  FunctionRecord F = {};
  F.kind = SK_Function;
  F.name = const_cast<char *>(Keyword); // copied with the record
  F.functionKind = 2;
  F.unnamedWord = 0x7FFFFFFF;
  F.returnType = Value.type;
  F.returnValueId = ValueId;
  F.builtinNumber = bifn::Constructor;
  F.methodKind = BIMK_None;
  F.featureWord = State->admittedFeatureWord;
  if (!AddFunctionSymbol(State, Run.table, (std::string("@constructor@") + Keyword).c_str(), &F,
                         nullptr))
    return ReportInternalErrorZero(State);
  return true;
}

// --- Blocks -------------------------------------------------------------------

bool AppendPerVertexMember(PerVertexMemberList &List, const char *Name, uint32_t Type,
                           uint32_t Precision) {
  StructMember *Member = AppendNamedRecord(&List.count, &List.members, Name);
  if (!Member)
    return false;
  ASTInitFullySpecifiedType(&Member->type);
  Member->type.type.typeSpecifier = Type;
  Member->type.type.precision = Precision;
  Member->type.arrayKind = AK_None;
  return true;
}

bool AppendPerVertexArrayMember(PerVertexMemberList &List, const char *Name, uint32_t Type,
                                uint32_t Precision, const int32_t *SizeLimit) {
  if (!SizeLimit || !AppendPerVertexMember(List, Name, Type, Precision))
    return false;
  FullySpecifiedType &Member = List.members[List.count - 1].type;
  Member.type.arrayDimensionCount = 1;
  Member.type.arraySizes = const_cast<int32_t *>(SizeLimit);
  Member.arraySize = *SizeLimit;
  Member.arrayKind = *SizeLimit == -1 ? AK_Unsized : AK_Sized;
  return true;
}

bool AppendClipDistanceMember(PerVertexMemberList &List, const int32_t *ClipDistanceLimit) {
  return AppendPerVertexArrayMember(List, "gl_ClipDistance", ty::Float, GP_High, ClipDistanceLimit);
}

void ClearMemberList(PerVertexMemberList &List) {
  // Members own their names only: a dimension array may be a limit word.
  for (uint32_t I = 0; I < List.count; ++I)
    std::free(List.members[I].name);
  std::free(List.members);
  List.members = nullptr;
  List.count = 0;
}

void BindBlockMembers(BuiltInRun &Run, SymbolId BlockId, uint32_t Storage,
                      FullySpecifiedType *Instance) {
  GLSLCompilerState *State = Run.state;
  auto *Block = static_cast<StructDefinition *>(
      SymTabGetCheckedData(State, Run.table, BlockId, true, SK_StructDefinition));
  if (!Block)
    return;
  Block->blockQualifiers.storageQualifier = Storage;
  Block->blockQualifiers.structId = BlockId;
  Block->blockQualifiers.blockFlags = 1;
  if (Instance) {
    Block->flags |= SF_HasInstanceName;
    Instance->type.structId = BlockId;
    Instance->type.blockFlags = 1;
    return;
  }
  Block->flags &= ~uint32_t(SF_HasInstanceName);
  for (uint32_t I = 0; I < Block->memberCount; ++I) {
    StructMember &Member = Block->members[I];
    Member.type.type.storageQualifier = Storage;
    SymbolId VariableId = 0;
    auto *Variable = static_cast<FullySpecifiedType *>(
        SymTabFindByName(Run.table, Member.name ? Member.name : "", &VariableId, false));
    if (!Variable || Variable->kind != SK_Variable) {
      ReportInternalErrorZero(State);
      continue;
    }
    Member.memberSymbolId = VariableId;
    Member.type.type.blockMember = BlockId;
    Variable->type.blockMember = BlockId;
  }
}

} // namespace pxc
