//===- StageTranslators.h - The code generators of the shader stages ------===//
//
// The module driver creates one of these by the shader type: 0 vertex,
// 1 fragment, 2 compute, 3 to 5 geometry and tessellation. Each implements
// the stage operations of AST_Translator; every stage-dependent step of the
// translation is a call of one of them.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/TranslatedSymbol.h"

#include <map>
#include <string>

namespace pxc {

#define PXC_STAGE_OPERATIONS                                                                       \
  void noteGlobalVariable(uint32_t StorageQualifier, uint32_t SymbolId, llvm::Value *Storage)      \
      override;                                                                                    \
  llvm::Value *translateArrayedVariable(uint32_t SymbolId, FullySpecifiedType *Record,             \
                                        bool DeclareOnly) override;                                \
  llvm::Value *translatePixelLocalVariable(uint32_t SymbolId, FullySpecifiedType *Record,          \
                                           bool DeclareOnly) override;                             \
  void beginTranslation(ParseTreeNode *Root) override;                                             \
  void finishTranslation() override;                                                               \
  void emitStageBuiltins() override;                                                               \
  void beginMainBody() override;                                                                   \
  void finishFunctionBody() override;                                                              \
  void printStageMaps(llvm::raw_ostream &Out) override;                                            \
  void noteArrayedOutput(uint32_t SymbolId, FullySpecifiedType *Record) override;                  \
  llvm::Value *translateStageBuiltinCall(uint32_t BuiltinFunctionId,                               \
                                         llvm::ArrayRef<llvm::Value *> Args) override;             \
  llvm::Value *storeStageVariable(unsigned AddressSpace, llvm::Value *Destination,                 \
                                  llvm::Value *Value) override;                                    \
  llvm::Value *translateArrayedAccess(FullySpecifiedType *Variable, bool WantValue,                \
                                      bool VertexIndexed, llvm::Value *Base, llvm::Value *Index)   \
      override;

// The constructor arguments of every stage class, in the driver's order.
#define PXC_STAGE_CONSTRUCTOR(Class)                                                               \
  Class(GLSLCompilerState *State, ParseContext *Context, SymbolTable *Table,                       \
        GLSLTranslationResult *Translation, GLSLModuleResult *ModuleResult,                        \
        const uint8_t *FeatureByte, llvm::Module &M, ShaderModuleFlags *Flags)

class VertexASTTranslator final : public AST_Translator {
public:
  PXC_STAGE_CONSTRUCTOR(VertexASTTranslator);
  ~VertexASTTranslator() override;
  PXC_STAGE_OPERATIONS
};

class FragmentASTTranslator final : public AST_Translator {
public:
  PXC_STAGE_CONSTRUCTOR(FragmentASTTranslator);
  ~FragmentASTTranslator() override;
  PXC_STAGE_OPERATIONS

  // Storage of the pixel-local-storage variables the shader can read and
  // write (null for the symbol ids of their block members).
  std::map<uint32_t, llvm::Value *> pixelLocalInputs;
  std::map<uint32_t, llvm::Value *> pixelLocalOutputs;

  // Moves every pixel-local-storage value between its storage and the
  // hardware's words at the insertion point: loads them (Store clear) or
  // stores them, and records the words in the compiler state. More than
  // 16 words fail the compile with a message in the log.
  void transferPixelLocalStorage(bool Store);

private:
  // Steps of emitStageBuiltins.
  void emitFragmentCoordinates();
  void emitColourBodies();
  void emitPrimitiveId();
};

class ComputeASTTranslator final : public AST_Translator {
public:
  PXC_STAGE_CONSTRUCTOR(ComputeASTTranslator);
  ~ComputeASTTranslator() override;
  PXC_STAGE_OPERATIONS
};

// A per-vertex output of a tessellation control shader: its member index in
// the TessBase structure and its first 32-bit word in one control point.
struct ArrayedOutputSlot {
  uint32_t elementIndex;
  uint32_t wordOffset;
};

class GeometryTessASTTranslator final : public AST_Translator {
public:
  PXC_STAGE_CONSTRUCTOR(GeometryTessASTTranslator);
  ~GeometryTessASTTranslator() override;
  PXC_STAGE_OPERATIONS

  // Built-in id of the stage's input-map variable (0 for none).
  uint32_t inputMapBuiltin = 0;
  // 1-based slots of arrayed inputs read with a non-constant index.
  std::map<uint32_t, uint32_t> indirectInputMap;
  // 1-based slots of the gl_in members other than the position, by member
  // name: each is read from an input-map entry of its own, which the driver
  // fills with the word where the stage before wrote that built-in.
  std::map<std::string, uint32_t> perVertexMemberSlots;
  // gl_in's record once read, whose member records name those slots.
  TranslatedSymbol *perVertexInputRecord = nullptr;
  // The last tessellation-control output element addressed for writing.
  llvm::Value *pendingOutputVertex = nullptr;
  llvm::Value *pendingOutputOffset = nullptr;
  std::map<uint32_t, ArrayedOutputSlot> arrayedOutputs;
  llvm::GlobalVariable *tessBaseVariable = nullptr;
  uint32_t outputControlPointWords = 0;
  // Per vertex-index instruction, its control-point base call.
  std::map<llvm::Value *, llvm::Value *> inputControlPointBases;
  std::map<llvm::Value *, llvm::Value *> outputControlPointBases;

private:
  // Per-vertex storage (ArrayedVariables.cpp).
  // The compiler-made base global of that 9-character name, made once.
  llvm::GlobalVariable *getBaseVariable(const char *Name, llvm::Type *T, unsigned Space,
                                        bool Constant);
  // The TessBase structure of the noted outputs, with their places.
  bool buildTessBase();
  // The control-point words of Vertex, one call per vertex instruction.
  llvm::Value *getControlPointBase(bool Output, llvm::Value *Vertex);
  // Loads (Store clear) or stores V word by word from Counter on. The value
  // loaded, or V once stored; null on failure.
  llvm::Value *copyAggregateThroughWords(bool Store, llvm::Value *V, llvm::Value *Base,
                                         uint32_t &Counter);
  // Base's words from Offset on, as an array of the words of T.
  llvm::Value *wordArrayPointer(llvm::Value *Base, llvm::Value *Offset, llvm::Type *T);
  llvm::Value *loadArrayedElement(llvm::Type *T, uint32_t Qualifier, llvm::Value *Vertex,
                                  llvm::Value *Offset, llvm::Value *Extra);
  // The noted output that P addresses; false (counted) for none.
  bool findArrayedOutput(llvm::Value *P, uint32_t &SymbolId, ArrayedOutputSlot &Slot);
  // The first access of an output records its word offset.
  void markArrayedOutput(uint32_t SymbolId, uint32_t WordOffset);
  // An access the shader may not make: the message, and the translation
  // fails; Internal clear: the shader's own error, not counted as an
  // internal one.
  llvm::Value *failArrayedAccess(const char *Message, bool Internal = true);
  // Whether member Member of the block Block is gl_ClipDistance.
  bool isClipDistanceMember(const QualifiedType &Block, uint32_t Member) const;
  // Whether Index (into Distances, a gl_ClipDistance member; null when the
  // whole member is accessed) stays within the distances the varying slots
  // hold; else the message, and false.
  bool clipDistanceIndexHeld(llvm::Type *Distances, llvm::Value *Index);
  // A per-vertex variable named whole: every vertex's element, read as an
  // index of it reads one, gathered into the variable's array value.
  llvm::Value *readWholePerVertexVariable(FullySpecifiedType *Variable, llvm::Value *Base);
  // The next free 1-based input-map slot.
  uint32_t nextInputMapSlot() const;
  // Word := the word a gl_in member starts at: for the member Member of
  // the block Block, from its own input-map entry, or BlockWord (the word
  // the block's own entry names) for the position; null when the block
  // has no such member. False when the translation fails.
  bool perVertexMemberWord(const QualifiedType &Block, uint32_t Member, llvm::Value *BlockWord,
                           llvm::Value *&Word);
};

#undef PXC_STAGE_CONSTRUCTOR
#undef PXC_STAGE_OPERATIONS

// The code generator of a shader type (0 to 5), or null for another type.
AST_Translator *createStageTranslator(uint32_t ShaderType, GLSLCompilerState *State,
                                      ParseContext *Context, SymbolTable *Table,
                                      GLSLTranslationResult *Translation,
                                      GLSLModuleResult *ModuleResult, const uint8_t *FeatureByte,
                                      llvm::Module &M, ShaderModuleFlags *Flags);

} // namespace pxc
