//===- TranslatedSymbolInfo.h - The translated symbols of one program -----===//
//
// The records of every variable, block and member the code generator
// translated (TranslatedSymbol), keyed by their symbol keys
// (SymbolKeys.h), and of the compiler-made globals, keyed by their full
// names. It lives in the translation result and outlives the code
// generator: the per-stage context set-up, the passes and the compile entry
// points read and update it.
//
// Keys that begin with 'v' or 'b' name variable records; every other key
// (the 's' keys of sampler containers among them) names an internal record.
// A lookup of a key that is absent gives null: callers that walk the
// module's globals meet names that have no record.
//
// A record is freed only with the whole: one whose key is bound to another
// record stays alive, since members, other keys and resource links may
// still point at it.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/codegen/TranslatedSymbol.h"

#include "builtins/core/BuiltinVariableTables.h"

#include "llvm/ADT/StringRef.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct GLSLCompilerState;

namespace llvm {
class GlobalVariable;
class Module;
} // namespace llvm

namespace pxc {

struct FullySpecifiedType;
struct GLSLProgramInfo;
struct SymbolTable;

// Which intrinsic reads a built-in in the program's stage.
struct StageIntrinsic {
  bool found;
  uint32_t intrinsicId; // NoBuiltinIntrinsic when not found
  bool privateCopy;
};

class TranslatedSymbolInfo {
public:
  using RecordMap = std::map<std::string, std::unique_ptr<TranslatedSymbol>>;

  // StageBuiltins is the static table of the shader type
  // (getStageBuiltinIntrinsics); nothing given here is owned.
  TranslatedSymbolInfo(GLSLCompilerState *State, SymbolTable *Table, GLSLProgramInfo *ProgramInfo,
                       uint32_t ShaderType, const StageBuiltinIntrinsics *StageBuiltins);
  virtual ~TranslatedSymbolInfo();
  TranslatedSymbolInfo(const TranslatedSymbolInfo &) = delete;
  TranslatedSymbolInfo &operator=(const TranslatedSymbolInfo &) = delete;

  // The record under Key in the map the key's first letter selects, or null.
  TranslatedSymbol *find(const std::string &Key) const;
  // The same for a key given as characters; null Text is the empty key.
  TranslatedSymbol *findByName(const char *Text, size_t Length) const;
  // The first variable record, in key order, whose symbol has BuiltinId
  // (0 matches ordinary variables); its symbol goes to SymbolOut when given.
  TranslatedSymbol *findByBuiltinId(uint32_t BuiltinId, FullySpecifiedType **SymbolOut) const;
  // The intrinsic that reads BuiltinId in this stage. With BuiltinId 0 and
  // a SymbolId whose name is one of the "gl_" names declared without a
  // number, BuiltinId becomes that name's number first.
  StageIntrinsic findStageIntrinsic(uint32_t &BuiltinId, uint32_t SymbolId) const;

  // The variable record under Key, made with its initial values when absent.
  TranslatedSymbol *addVariableRecord(const std::string &Key);
  // The record under Key in the map its first letter selects (as find
  // does), made with its initial values when absent.
  TranslatedSymbol *addRecord(const std::string &Key);
  // Registers a compiler-made global by its full name: its record (kept
  // when one exists) is marked internal, and the module's named metadata
  // of that name gets one more ("0", "0", null) operand.
  TranslatedSymbol *addInternalSymbol(llvm::StringRef Name, llvm::Module &M);
  // Binds the variable key Key to Record, which must be a variable record
  // of this object: every other key that holds Record is removed, and the
  // record Key held is kept (unbound) until this object is destroyed.
  void rebindVariableRecord(const std::string &Key, TranslatedSymbol *Record);

  GLSLCompilerState *state;
  SymbolTable *symbolTable;
  GLSLProgramInfo *programInfo;
  uint32_t shaderType;
  const StageBuiltinIntrinsics *stageBuiltins;
  RecordMap variableRecords;
  RecordMap otherRecords;

private:
  // Records whose keys were bound to others.
  std::vector<std::unique_ptr<TranslatedSymbol>> unboundRecords;
};

// On the record's front-end symbol: the merged kind becomes Kind when it was
// 0 or Kind, and 1 when it held another kind; the data and value are set.
void mergeSymbolRecordKind(TranslatedSymbol *Record, uint32_t Kind, void *Data, uint32_t Value);

// The record of the member declared at Index in Record's structure
// (through the element record of an array); the records are keyed by their
// place in the translated type, which may differ.
TranslatedSymbol *memberRecordOf(const TranslatedSymbol *Record, uint16_t Index);

// The global ("_I9" + the 'v' key) of the first record with BuiltinId, or
// null when there is no such record or global.
llvm::GlobalVariable *findResourceGlobal(llvm::Module &M, const TranslatedSymbolInfo &Info,
                                         uint32_t BuiltinId, FullySpecifiedType **SymbolOut);

// The symbol's record without a kind check; an unknown id counts an
// internal error and gives null.
void *SymTabGetDataNoCheck(GLSLCompilerState *State, SymbolTable *Table, uint32_t SymbolId);

} // namespace pxc
