//===- ASTTranslator.h - The GLSL code generator --------------------------===//
//
// The code generator turns the front end's checked parse tree into LLVM IR
// in the module "glsl". The module driver makes one per compile, always as
// one of the stage classes (StageTranslators.h), and deletes it before it
// returns.
//
// IRTranslatorBase holds the IR generation state (values of symbols,
// precision, the builder); AST_Translator adds the tree walk (statements,
// function definitions, module finishing). The stage classes implement the
// thirteen stage operations, slots 4 to 16 of the virtual table, in this
// order.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/codegen/GLSLIRBuilder.h"
#include "glsl/codegen/NamedCompilerObject.h"
#include "glsl/codegen/PrecisionState.h"
#include "glsl/codegen/SamplerImagePairs.h"
#include "glsl/codegen/TypeTranslator.h"
#include "glsl/frontend/sema/BlockMemberWords.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/ConstantFolder.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/ValueHandle.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct GLSLCompilerState;

namespace llvm {
class AllocaInst;
class BasicBlock;
class CallInst;
class Instruction;
class StoreInst;
class Function;
class GlobalVariable;
class LLVMContext;
class LoadInst;
class MDNode;
class Module;
class ReturnInst;
class Type;
class Value;
class raw_ostream;
} // namespace llvm

namespace pxc {

class ControlFlowScope;
class TranslatedSymbolInfo;
class TypeSizeInfo;
struct FullySpecifiedType;
struct FunctionRecord;
struct GLSLModuleResult;
struct GLSLProgramInfo;
struct GLSLTranslationResult;
struct ParseContext;
struct ParseTreeNode;
struct QualifiedType;
struct ScannerToken;
struct ShaderModuleFlags;
struct StructDefinition;
struct SymbolTable;
struct TranslatedSymbol;
struct TypedRecord;

// A local variable that lives as a register pseudo-pointer: the block in
// which its current value is valid, and that value.
struct PendingRegister {
  llvm::BasicBlock *block;
  llvm::Value *value;
};

// A translated built-in variable: its value or storage and its front-end
// record.
struct BuiltinValueEntry {
  llvm::Value *value;
  FullySpecifiedType *record;
};

// A compiler variable declared during translation, in declaration order:
// kind 0 a built-in declared by id (with the array size asked for), kind 3
// an internal variable (built-in id 0).
struct DeclaredBuiltin {
  uint32_t builtinId;
  uint32_t kind;
  int32_t arraySize;
  uint32_t symbolId;
};

// One member or index selection of the access chain being translated.
struct AccessStep {
  uint8_t opaque;    // the selected member or element is a sampler or image
  llvm::Value *step; // the member index (i32 constant) or the index value
  uint32_t symbolId; // the selected aggregate
  uint8_t kind;      // 0 member selection, 1 index
  // The array dimension of the aggregate an index selects in: 0 for the
  // outermost, more for a step that indexes an array of arrays through
  // its inner dimensions without naming the rows between.
  uint8_t dimension = 0;
};

class IRTranslatorBase : public NamedCompilerObject {
public:
  ~IRTranslatorBase() override;

  // Slot 2: appends a step to the access chain; the chain's new length.
  virtual uint64_t recordListEntry(uint32_t Kind, uint32_t SymbolId, llvm::Value *Step,
                                   uint8_t Opaque) = 0;
  // Slot 3: the value of a node (mode as the node translation defines it);
  // null at once while hasError is set.
  virtual llvm::Value *translateNode(ParseTreeNode *Node, uint32_t Mode) = 0;
  // Slot 4: a program symbol's storage was just created.
  virtual void noteGlobalVariable(uint32_t StorageQualifier, uint32_t SymbolId,
                                  llvm::Value *Storage) = 0;
  // Slot 5: the storage of a per-vertex (arrayed) stage variable.
  virtual llvm::Value *translateArrayedVariable(uint32_t SymbolId, FullySpecifiedType *Record,
                                                bool DeclareOnly) = 0;
  // Slot 6: the storage of a pixel-local-storage variable, or null for the
  // ordinary path of its qualifier.
  virtual llvm::Value *translatePixelLocalVariable(uint32_t SymbolId, FullySpecifiedType *Record,
                                                   bool DeclareOnly) = 0;

  // Sets the precision state of the builder back to its neutral value: both
  // fast-math words all ones, both medium-precision bytes 0.
  void resetPrecisionState();

  // The precision state of `From` (when recorded) copied to `To`; returns To.
  llvm::Value *copyPrecisionState(llvm::Value *From, llvm::Value *To);
  // A load through Ptr marked with mediumPrecision and Ptr's recorded range.
  llvm::LoadInst *loadWithPrecisionState(llvm::Type *ValueType, llvm::Value *Ptr, bool Volatile,
                                         const llvm::Twine &Name = "");

  // Whole-aggregate loads and stores through address space 11 become one
  // access per element (the buffer the space names is read and written in
  // elements, never as a whole).
  void splitAggregateAccesses(llvm::Function &F);

  std::map<uint32_t, llvm::Value *> symbolValues;
  std::map<uint32_t, llvm::Value *> globalScopeValues;
  ShaderModuleFlags *moduleFlags;
  llvm::LLVMContext *context;
  GLSLIRBuilder builder;
  uint8_t mediumPrecision = 0;
  std::map<llvm::Value *, PrecisionState> pointerPrecision;
  uint8_t noNaNs = 0;
  uint8_t noInfs = 0;
  llvm::SmallSet<uint32_t, 8> scannedSymbols;
  std::map<uint32_t, llvm::AllocaInst *> registerAllocas;
  std::map<uint32_t, PendingRegister> pendingRegisters;
  llvm::Module *module;
  std::unique_ptr<TypeSizeInfo> typeSizeInfo;
  TypeTranslator typeTranslator;
  llvm::Function *currentFunction = nullptr;
  uint8_t inMainFunction = 0;
  uint32_t opaqueUniformSlots = 0;
  uint8_t opaqueUniformsScalar = 1;
  uint32_t shaderType;
  std::map<llvm::Function *, llvm::SmallSet<uint32_t, 8>> functionGlobalUses;
  std::map<llvm::Value *, std::vector<std::pair<llvm::Value *, llvm::Value *>>> samplerPairValues;
  HiddenArgumentSlots hiddenArgumentSlots;
  TranslatedSymbolInfo *symbolInfo;
  llvm::SmallVector<DeclaredBuiltin, 4> declaredBuiltins;
  std::map<uint32_t, BuiltinValueEntry> builtinValues;
  std::map<uint32_t, std::map<uint32_t, llvm::GlobalVariable *>> atomicCounterBuffers;
  // The member-selection symbol of each member selection's result symbol:
  // the front end leaves the layout entries off results, and the selected
  // member's entries say whether a block matrix is row-major.
  std::map<uint32_t, uint32_t> selectedMembers;
  // The array's symbol of each element of a matrix array, whose layout
  // entries say whether the element is row-major.
  std::map<uint32_t, uint32_t> elementArrays;
  // A column of a row-major buffer matrix addressed for a store: the store
  // goes to a column-major copy (the alloca this is keyed by), whose
  // column is then written back into the stored matrix's rows.
  struct RowMajorColumn {
    llvm::Value *stored; // the stored matrix, one vector per row
    llvm::Value *column; // the column index
  };
  llvm::DenseMap<llvm::AllocaInst *, RowMajorColumn> rowMajorColumns;
  // Set while a store's target is translated (its index expressions
  // aside): only then is a column copy recorded, so that a read's copy is
  // never written back, not even when a later store reaches it through a
  // local still holding the value read from it.
  uint8_t translatingStoreTarget = 0;
  // Set while a case label is translated: there a folded constant's kept
  // effects do not run (no code may be placed in a label).
  uint8_t skippingFoldedEffects = 0;
  // Set while an out or inout argument is translated again for its
  // write-back: its postfix steps ran when it was evaluated, before the
  // call.
  uint8_t writingBackArgument = 0;
  // The folded groups already run, with the function they ran in: a
  // compound assignment translates its target twice, and the effects of
  // a constant index must still run once.
  llvm::DenseSet<std::pair<const ParseTreeNode *, const llvm::Function *>> foldedEffectsRun;

protected:
  // Binds the module and its context and creates "glsl_main" with its
  // entry block, where the builder is left. FeatureByte is the target
  // machine's feature byte (null reads 0).
  IRTranslatorBase(GLSLCompilerState *State, SymbolTable *Table, llvm::Module &M,
                   ShaderModuleFlags *Flags, uint32_t ShaderType, TranslatedSymbolInfo *Symbols,
                   const uint8_t *FeatureByte);
};

class AST_Translator : public IRTranslatorBase { // NOLINT(readability-identifier-naming)
public:
  ~AST_Translator() override;

  uint64_t recordListEntry(uint32_t Kind, uint32_t SymbolId, llvm::Value *Step,
                           uint8_t Opaque) override;
  llvm::Value *translateNode(ParseTreeNode *Node, uint32_t Mode) override;

  // Slots 7 to 16, the stage operations (StageTranslators.h).
  virtual void beginTranslation(ParseTreeNode *Root) = 0;
  virtual void finishTranslation() = 0;
  virtual void emitStageBuiltins() = 0;
  virtual void beginMainBody() = 0;
  virtual void finishFunctionBody() = 0;
  virtual void printStageMaps(llvm::raw_ostream &Out) = 0;
  virtual void noteArrayedOutput(uint32_t SymbolId, FullySpecifiedType *Record) = 0;
  // Null when the id is no stage built-in (the caller's generic path).
  virtual llvm::Value *translateStageBuiltinCall(uint32_t BuiltinFunctionId,
                                                 llvm::ArrayRef<llvm::Value *> Args) = 0;
  // Replaces the store of Value to Destination (a pointer into address
  // space 18 or 20, named by AddressSpace).
  virtual llvm::Value *storeStageVariable(unsigned AddressSpace, llvm::Value *Destination,
                                          llvm::Value *Value) = 0;
  virtual llvm::Value *translateArrayedAccess(FullySpecifiedType *Variable, bool WantValue,
                                              bool VertexIndexed, llvm::Value *Base,
                                              llvm::Value *Index) = 0;

  // The tree walk: statements and the program root, one declaration
  // statement, one function definition.
  void translateStatement(ParseTreeNode *Node);
  void translateDeclarationList(ParseTreeNode *Node);
  void translateFunctionDefinition(ParseTreeNode *Node);
  // An unnamed block of the current function, appended or placed before
  // InsertBefore.
  llvm::BasicBlock *createBlock(llvm::BasicBlock *InsertBefore = nullptr);

  // The program root: every declaration, then the sampler/image-pair
  // container, then the function definitions in source order.
  void translateProgramRoot(ParseTreeNode *Root);

  // Completes the module once the tree is translated: metadata, global
  // order, the stage's finishing step, main's prologue marks removed.
  void finishModule();
  // Gives the recorded sampler-image pair composites their sampler indices.
  void addSamplerIndices();
  // Runs the symbol pre-scan over Root until it finds nothing new.
  void prescanSymbols(ParseTreeNode *Root);

  // The LLVM type of a record (TypeTranslator.h); a failure sets hasError.
  llvm::Type *translateTypeRecord(const FullySpecifiedType &Record, int32_t OuterArraySize,
                                  uint8_t *HasOpaque);

  // The storage of a program symbol, made once by its storage qualifier
  // (GlobalSymbols.cpp): a global, a block member's element pointer, a
  // stage operation's storage or a constant; null when no storage is to be
  // made now (or on failure, with hasError set).
  llvm::Value *translateGlobalSymbol(uint32_t SymbolId, bool DeclareOnly);
  // The struct definition that directly holds the block member
  // MemberSymbolId; Index receives its position there.
  StructDefinition *findBlockMember(StructDefinition *Definition, uint32_t MemberSymbolId,
                                    uint32_t &Index, int32_t &Passed, uint32_t &Matched);
  // The companion container symbol ('s' key) of a variable whose struct
  // type holds samplers or images; its container type, or null.
  llvm::Type *declareContainerSymbol(uint32_t SymbolId, const FullySpecifiedType &Record);
  // The precision state of a variable, and the builder set to one.
  PrecisionState symbolPrecisionState(const FullySpecifiedType &Record);
  void applyPrecisionState(const PrecisionState &State);

  // Node translation (NodeTranslation.cpp): the operands of a sequence in
  // order, the last one's value the result; whether evaluating a node
  // writes anything (then || && and ?: branch); an expression reached
  // with a selection pending, its value kept in selectedValues when the
  // selection selects from it; the side effects a fold kept below a leaf.
  llvm::Value *translateSequence(ParseTreeNode *Node, bool WantAddress);
  void translateFoldedEffects(ParseTreeNode *Node);
  bool hasSideEffects(const ParseTreeNode *Node);
  llvm::Value *translateSelectedExpression(ParseTreeNode *Node, uint32_t Mode);
  // The value of an index expression, translated at its first use within
  // the expression being translated and taken from evaluatedIndices after;
  // forgetIndicesSince drops the values evaluated after the first Kept.
  llvm::Value *translateIndexOnce(ParseTreeNode *Index);
  void forgetIndicesSince(size_t Kept);
  // Evaluates the index expressions of the l-value Target, kept as
  // translateIndexOnce keeps them, and applies its postfix steps as a read
  // of it would, without reading or writing Target itself: an out
  // argument's l-value is evaluated before the call, its write-back after
  // the call takes the same index values.
  void evaluateTargetIndices(ParseTreeNode *Target);
  // The initialisations of global-scope variables that wait for main: a
  // call of a user function needs the function, made after the
  // declarations, so that initialisation and every later one (which may
  // read what it wrote) run when main begins, in declaration order. A
  // global's leaf that carries its sizes' side effects waits there too.
  std::vector<ParseTreeNode *> deferredInitialisations;
  void translateDeferredInitialisations();

  // Expression values and variable storage (ExpressionValues.cpp,
  // VariableStorage.cpp). An r-value is loaded and normalised; an l-value
  // is the address a store goes to.
  llvm::Value *translateRValue(ParseTreeNode *Node, bool WantAddress);
  llvm::Value *translateLValue(ParseTreeNode *Node);
  // The storage (or constant value) of the symbol a node of kind 0 names.
  llvm::Value *translateSymbolReference(ParseTreeNode *Node);
  // The storage of a variable made inside a function or for a built-in
  // (ForceGlobal non-zero: the built-in's id), private to the program when
  // Private is set. A local scalar or vector becomes a register.
  llvm::Value *declareVariable(uint32_t SymbolId, FullySpecifiedType *Record, uint32_t ForceGlobal,
                               bool Private);
  // Reads a built-in's value through its stage intrinsic into Storage at
  // the start of main; false (nothing emitted) when the stage has none.
  bool readBuiltinThroughIntrinsic(uint32_t BuiltinId, llvm::Value *Storage,
                                   FullySpecifiedType *Record);
  // An alloca in the entry block of the current function (or of main),
  // with its initial store marked "prologue" when Init is given.
  llvm::AllocaInst *createEntryAlloca(llvm::Type *T, bool InCurrentFunction,
                                      const llvm::Twine &Name, llvm::Value *Init);
  // A GEP that keeps Ptr's precision state.
  llvm::Value *emitRecordedInstruction(llvm::Value *Ptr, llvm::ArrayRef<llvm::Value *> Indices,
                                       const llvm::Twine &Name);
  // The builder's precision for a GLSL precision word (0 exact, 1 and 2
  // medium, else high).
  void setPrecision(uint32_t PrecisionWord);
  void markPrologue(llvm::Instruction *I, uint32_t Precedence);
  // Stores Value through Ptr; a register whose value is current in this
  // block only takes the value (null result).
  llvm::StoreInst *storeValue(llvm::Value *Value, llvm::Value *Ptr, bool Volatile);
  // The current value of a register pointer (materialised and loaded when
  // it lives in another block); null for any other pointer.
  llvm::Value *loadRegister(llvm::Value *Ptr);
  // Whether Ptr is a register pointer still pending; Materialised receives
  // the alloca of one that was materialised (then the result is false).
  bool decodeRegisterPointer(llvm::Value *Ptr, uint32_t &Id, llvm::AllocaInst **Materialised);
  // Gives register Id its entry alloca (null when only the pending value
  // of the current block was replaced by Value).
  llvm::AllocaInst *materializeRegister(uint32_t Id, llvm::Value *Value);
  // The entry alloca of argument ArgumentIndex, earlier reads rewritten.
  llvm::AllocaInst *demoteArgument(uint32_t ArgumentIndex, uint32_t SymbolId);
  llvm::Value *findNamedValue(llvm::StringRef Name);
  llvm::Value *findBuiltinValue(uint32_t BuiltinId, FullySpecifiedType **Record = nullptr);
  // Whether the local pair type of a sampler or image takes the 3D
  // suffixes (2D forms when the intermediate is bypassed, images outside
  // compute shaders).
  bool pairTypeHasExtraSuffix(uint32_t Specifier) const;
  // The local descriptor of the sampler or image Loaded, read through Ptr.
  llvm::Value *assembleOpaqueDescriptor(const QualifiedType &Type, llvm::Value *Ptr,
                                        llvm::Value *Loaded);
  // Where the next alloca or prologue instruction of F's entry block goes:
  // before the first instruction that is neither.
  llvm::BasicBlock::iterator entryRegionEnd(llvm::Function *F);

  // Assignments (Assignment.cpp).
  llvm::Value *storeToLValue(ParseTreeNode *Node, llvm::Value *Target, llvm::Value *Value,
                             uint32_t SourceStructId);
  // The store of storeToLValue, before a row-major buffer column's copy
  // is written back.
  llvm::Value *storeToTarget(ParseTreeNode *Node, llvm::Value *Target, llvm::Value *Value,
                             uint32_t SourceStructId);
  llvm::Value *findSwizzleSource(llvm::Value *V, bool &Direct,
                                 llvm::SmallVectorImpl<uint32_t> &Components);
  llvm::Value *insertComponents(llvm::Value *Vector, llvm::Value *Value,
                                llvm::ArrayRef<uint32_t> Components);
  llvm::Value *translateIncDec(ParseTreeNode *Node, bool ApplyPostfix);
  void applyDeferredPostfix(ParseTreeNode *Node);
  llvm::Value *getAtomicCounterAddress(llvm::Value *Base, FullySpecifiedType *Record,
                                       llvm::Value *Index);

  // Value conversions between layouts (ValueConversions.cpp).
  llvm::Value *convertValue(llvm::Type *Target, llvm::Value *Value, uint32_t TargetStructId,
                            uint32_t SourceStructId);
  llvm::Value *convertLayoutMembers(llvm::Type *Target, llvm::Value *Value, uint32_t TargetStructId,
                                    uint32_t SourceStructId, bool IsMatrix);
  llvm::Value *unwrapContainers(llvm::Value *Value, llvm::Type *Target);
  llvm::Value *buildArrayValue(const FullySpecifiedType &Record,
                               llvm::ArrayRef<llvm::Value *> Elements);
  llvm::Value *applyMatrixLayout(bool KeepType, const FullySpecifiedType &Record,
                                 llvm::Value *Value);
  // Type with the layout entries of the member that SymbolId's selection
  // selected, or of the row-major array whose element SymbolId is (Type
  // itself for a symbol that is neither). The entries are shared with the
  // member: do not free them.
  QualifiedType withSelectedMemberLayout(uint32_t SymbolId, const QualifiedType &Type);

  // Operators (BinaryOperations.cpp, Comparisons.cpp).
  // The arithmetic or bitwise operator of node kind Kind on A and B; a
  // matrix operand makes it a call of the named matrix function.
  llvm::Value *emitBinaryOperation(uint32_t Kind, llvm::Value *A, llvm::Value *B,
                                   uint32_t Precision, uint32_t TypeA, uint32_t TypeB,
                                   llvm::Type *ResultType);
  // A relational or equality node: i32 1 or 0.
  llvm::Value *translateComparison(ParseTreeNode *Node, bool WantAddress);
  // A compared with B: an i1 (combined over aggregates) or, PerComponent,
  // a vector of i32 0/1 lanes.
  llvm::Value *compareValues(llvm::Value *A, llvm::Value *B, uint32_t IntPredicate,
                             uint32_t FloatPredicate, bool Medium, bool PerComponent);
  // Base-type conversions and constructors (BaseTypeConversions.cpp,
  // Constructors.cpp). V of GLSL type SourceType converted to the base type
  // of TargetType: one component when Scalar is set, else lane by lane.
  llvm::Value *convertBaseType(uint32_t TargetType, bool Scalar, uint32_t SourceType,
                               llvm::Value *V);
  // The value of a scalar, vector or matrix constructor of ResultType.
  llvm::Value *buildConstructor(uint32_t ResultType, llvm::ArrayRef<uint32_t> ArgumentTypes,
                                llvm::ArrayRef<llvm::Value *> Arguments);
  // Component K (column-major for matrices) of an argument, converted to
  // the base type of TargetType.
  llvm::Value *getConvertedComponent(uint32_t TargetType, uint32_t ArgumentType,
                                     llvm::Value *Argument, uint32_t K);
  // Calls (Calls.cpp): a call of a function, constructor or method, or a
  // call through a subroutine uniform.
  llvm::Value *translateCall(ParseTreeNode *Node, bool WantAddress);
  // A call of a user function (function kind 1) or through a subroutine
  // uniform (kind 7) (UserCalls.cpp).
  llvm::Value *translateUserCall(const TypedRecord &Call, const FunctionRecord &Callee,
                                 ParseTreeNode *Node);
  // A call of a built-in function (function kinds 4 and 6), lowered by
  // its function number (BuiltinCalls.cpp).
  llvm::Value *translateBuiltinCall(const TypedRecord &Call, const FunctionRecord &Callee,
                                    ParseTreeNode *Node);
  // A built-in that becomes a call of the function of its name, at the
  // call's precision (BuiltinCallByName.cpp).
  llvm::Value *translateNamedBuiltinCall(uint32_t Precision, const TypedRecord &Call,
                                         const FunctionRecord &Callee, ParseTreeNode *Node);
  // Stores the stack copies of out and inout arguments (by argument index)
  // back into the call's arguments.
  void writeBackOutArguments(ParseTreeNode *Node,
                             const std::map<uint32_t, llvm::AllocaInst *> &Copies);
  // The built-in operation Operation as the one intrinsic it maps to, with
  // the arguments shaped as it needs; null when it has none
  // (BuiltinCallOperations.cpp).
  llvm::Value *emitBuiltinOperation(uint32_t Operation, llvm::ArrayRef<llvm::Value *> Args,
                                    llvm::ArrayRef<llvm::Type *> Types, bool Signed,
                                    llvm::Type *Result);
  // The coordinate of an image or texture access on Image as the access
  // needs it: (x, y, slice) for a 2D image kept as a slice of a 3D one,
  // otherwise integers of at least 32 bits (TextureCallCoordinates.cpp).
  llvm::Value *adjustImageCoordinate(llvm::Value *Image, llvm::Value *Coordinate,
                                     bool TexelAddressing);
  // The access chain (AccessChain.cpp): every step of accessChain applied,
  // from the variable outwards, as one address or value; null when the
  // base could not be obtained. WantValue is passed on to the stage's
  // arrayed accesses. InContainer addresses the chain in the sampler
  // container (the part that holds the opaque members) whatever its steps.
  llvm::Value *flushAccessChain(bool WantValue, bool InContainer = false);
  // The element global Index of a split uniform or buffer array whose
  // element 0 is Global ("name.0002" for 2); null when there is none.
  llvm::GlobalVariable *getElementGlobal(llvm::Value *Global, uint32_t Index);
  // The alloca of register RegisterId, materialised when still pending.
  llvm::AllocaInst *getRegisterStorage(uint32_t RegisterId);
  // all() of a vector condition; other values unchanged.
  llvm::Value *reduceAll(llvm::Value *Value, uint32_t PrecisionWord);
  // The type record of a symbol of any kind that has one; null (hasError
  // set, counted) otherwise.
  QualifiedType *getSymbolType(uint32_t SymbolId);

  // Compiler built-in variables (BuiltinVariables.cpp).
  uint32_t declareBuiltinVariable(uint32_t ShaderType, uint32_t BuiltinId, int32_t ArraySize,
                                  uint32_t Precision);
  llvm::Value *getBuiltinVariable(uint32_t BuiltinId, int32_t ArraySize);
  // The end of main after its body: stage built-ins, prologue anchors and
  // the sub-group function bodies; main gets noinline in any case.
  void finishMainFunction();

  // Main's end and the stage built-ins (MainFunctionEnd.cpp, VertexStage.cpp,
  // ComputeStage.cpp).
  // A keep-alive call of Args: "VEM::AnchorVal" (AnchorValue) or
  // "VEM::AnchorPtr" at the insertion point, or, InPrologue, always
  // "VEM::AnchorPtr" behind main's prologue, marked as prologue itself.
  // Null when the declaration fails.
  llvm::CallInst *emitPrologueAnchor(llvm::ArrayRef<llvm::Type *> ArgumentTypes,
                                     llvm::ArrayRef<llvm::Value *> Args, bool InPrologue,
                                     bool AnchorValue);
  // One prologue anchor of the variables, in order; a failure is counted.
  llvm::CallInst *anchorInPrologue(llvm::ArrayRef<llvm::Value *> Variables);
  // The built-in's value, declared (with ArraySize) when it has none.
  llvm::Value *findOrDeclareBuiltin(uint32_t BuiltinId, int32_t ArraySize = 0);
  // The point size at the emission point Exit (a return of main or an
  // emitted vertex).
  void fixPointSize(llvm::Instruction *Exit);
  // gl_Position declared and anchored when the shader never wrote it, and
  // the point size fixed at every return of main; false on an error.
  bool finishPositionAndPointSize();
  // The user clip distances before every emission point (the returns of
  // main, or a geometry shader's emitted vertices; erased ones are
  // skipped); false when a built-in they need cannot be declared.
  bool writeClipDistances(llvm::ArrayRef<llvm::WeakVH> EmissionPoints);
  bool writeClipDistances();
  // Every clip distance the shader declares gets a value: the back end
  // keeps only the output words the code writes, and the next stage and
  // the clipper read the distances as one run from the first one's word.
  // Each is 0.0 from the start of main and again after every emitted
  // vertex (EmittedVertices), where the outputs become undefined; the
  // shader's own stores overwrite it. No zeros follow a vertex whose block
  // then ends main without another emit; after main's last vertex emitted
  // inside a function of the shader's they are written, and reach no
  // vertex.
  void defineClipDistances(llvm::ArrayRef<llvm::WeakVH> EmittedVertices);
  // Replaces the first hardware primitive-id call with a call of a new
  // private function of BuiltinId's value, so that the id the previous
  // stage passed on is read instead; null when there is no such call.
  llvm::Function *createPrimitiveIdFunction(uint32_t BuiltinId);
  // Before an emitted vertex: the layer clamped into the hardware's layer
  // and the viewport index copied; a written viewport index is appended to
  // Args.
  void layerAndViewportOutputs(llvm::SmallVectorImpl<llvm::Value *> &Args);
  // The body of F: the linear index of the local invocation id read
  // through LocalId, from the work-group size.
  void defineLocalInvocationIndex(llvm::Function *F, llvm::Value *LocalId);
  // The work-group size of the compile (1 for an undeclared dimension).
  uint32_t workGroupSize(unsigned Dimension) const;

  std::map<llvm::Value *, uint32_t> samplerUseFlags;
  std::list<AccessStep> accessChain;
  // The token of the innermost expression being translated (null outside
  // one): the shader's own errors found on the way say where they are.
  const ScannerToken *expressionToken = nullptr;
  // The values of expressions (a conditional, an operator) that a pending
  // selection selects from, by the expression's result symbol: the flush
  // starts from the value, not from any variable's storage.
  std::map<uint32_t, llvm::Value *> selectedValues;
  // The index values of the expression being translated, by index node,
  // in the order they were evaluated: a target that is read and written
  // (a compound assignment, an increment, a postfix step applied when its
  // statement ends) is translated more than once, and each index must run
  // once. The outermost expression forgets them when it is done; an arm of
  // a branching operator forgets its own at its end, where they no longer
  // dominate the code.
  llvm::DenseMap<const ParseTreeNode *, llvm::Value *> evaluatedIndices;
  std::vector<const ParseTreeNode *> evaluatedIndexOrder;
  uint32_t expressionDepth = 0;
  llvm::SmallVector<ControlFlowScope *, 32> scopeStack;
  GLSLModuleResult *moduleResult;
  ParseContext *parseContext;
  // Null when the program information could not be set up: such a
  // translator fails the compile.
  GLSLProgramInfo *programInfo;
  FunctionRecord *currentFunctionSymbol = nullptr;
  llvm::SmallVector<llvm::ReturnInst *, 2> mainReturns;
  // A geometry shader's emitted vertices, in any of its functions: its
  // clip distances go there once every function is translated.
  llvm::SmallVector<llvm::WeakVH, 4> emittedVertices;
  // The last instruction known to belong to the alloca and prologue region
  // of each function's entry block: placement scans on from there only.
  std::map<llvm::Function *, llvm::Instruction *> entryRegionTails;

private:
  // Steps of translateGlobalSymbol.
  TranslatedSymbol *describeVariable(llvm::Type *T, uint32_t SymbolId, const std::string &Key,
                                     FullySpecifiedType *Record, uint32_t Parent);
  void noteUnlocatedBlockMember(uint32_t SymbolId, const FullySpecifiedType &Record,
                                llvm::GlobalVariable &G);
  // The words of blocks laid a location per member, by the block's id,
  // worked out at their first member without an instance name.
  std::map<uint32_t, UnlocatedBlockWords> unlocatedBlockWords;
  llvm::Value *declareOrdinaryGlobal(uint32_t SymbolId, FullySpecifiedType *Record,
                                     uint32_t Storage, bool NoStorage, const PrecisionState &S,
                                     bool &Done);
  llvm::Value *translateBlockMember(uint32_t SymbolId, FullySpecifiedType *Record, uint32_t Space,
                                    bool NoStorage);
  void noteAtomicCounter(FullySpecifiedType *Record, llvm::Value *Storage);
  // Steps of finishMainFunction.
  void anchorSelectedGlobals();
  void defineSubgroupFunctions();
  // The binding and byte offset of a counter's layout (0 when absent).
  static std::pair<uint32_t, uint32_t> counterPlace(const QualifiedType &Type);
  // Marks the counter buffer of Binding used with its register (2 words
  // per binding, in binding order); the binding's position.
  uint32_t useCounterBuffer(llvm::GlobalVariable &Buffer, uint32_t Binding);

protected:
  AST_Translator(GLSLCompilerState *State, ParseContext *Context, SymbolTable *Table,
                 GLSLTranslationResult *Translation, GLSLModuleResult *ModuleResult,
                 const uint8_t *FeatureByte, llvm::Module &M, ShaderModuleFlags *Flags);
};

// Whether a declared variable's leaf holds the side effects of the sizes
// on its type (groups the front end hangs below it).
bool carriesSizeEffects(const ParseTreeNode *Leaf);

} // namespace pxc
