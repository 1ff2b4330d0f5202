//===- SpvToLlvmTranslator.h - SPIR-V module to LLVM module ----*- C++ -*-===//
//
// The translator of one transformed SPIR-V module into the LLVM module
// "SpvModule" that the graphics pipeline and the writer read. The compile
// driver makes one on its stack, calls translateModule once, hands it to the
// pipeline and destroys it with the LLVM module.
//
// Every instruction goes through the process-wide dispatch
// (SpvTranslatorDispatch.h). Whatever cannot be translated is reported on
// the compile's error channel; translateModule then answers false and the
// compile ends without a program.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/model/SpvObject.h"
#include "target/Transforms/PrecisionInserter.h"

#include "llvm/IR/Attributes.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/MDBuilder.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace llvm {
class DIBuilder;
class DICompileUnit;
class DIFile;
class DINode;
class DIScope;
class DISubprogram;
class DIType;
class GlobalVariable;
class Module;
} // namespace llvm

namespace pxc {

class SpvBlock;
class SpvCompileContext;
class SpvDecorationMap;
class SpvFunction;
class SpvInstruction;
class SpvModule;
class SpvObject;
class SpvType;
class SpvTypeStruct;
class SpvVariable;
class TypeSizeInfo;

// The builder's inserter: places the instruction, then gives floating-point
// operations the inserter's fast-math word and medium-precision mark; a
// floating-point phi never keeps "no NaNs".
class SpvPrecisionInserter : public PrecisionInserter {
public:
  using PrecisionInserter::PrecisionInserter;
  void InsertHelper(llvm::Instruction *I, const llvm::Twine &Name, llvm::BasicBlock *BB,
                    llvm::BasicBlock::iterator InsertPt) const override;
};

using SpvIRBuilder = llvm::IRBuilder<llvm::ConstantFolder, SpvPrecisionInserter>;

// What a load or store does besides moving the value: filled from the
// instruction's memory operands; an empty record is a plain access.
struct SpvAccessHalf {
  bool Volatile = false;
  uint32_t Alignment = 0; // bytes; 0: unknown
  bool Nontemporal = false;
  SpvObject *Scope = nullptr; // availability or visibility scope constant
  bool SequentiallyConsistent = false;
};
struct SpvAccessRecord {
  SpvAccessHalf Load;
  SpvAccessHalf Store;
  // The record of a load, store or copy's memory operands.
  static SpvAccessRecord fromInstruction(const SpvInstruction &Inst);
};

class SpvToLlvmTranslator {
public:
  SpvToLlvmTranslator(SpvModule &Module, llvm::LLVMContext &Ctx);
  ~SpvToLlvmTranslator();
  SpvToLlvmTranslator(const SpvToLlvmTranslator &) = delete;
  SpvToLlvmTranslator &operator=(const SpvToLlvmTranslator &) = delete;

  // Builds the LLVM module. False when something could not be translated;
  // the reason is on the compile's error channel.
  bool translateModule();

  llvm::Module *getLlvmModule() const { return LlvmModule.get(); }
  uint32_t getPipelineFlags() const { return PipelineFlags; }
  void addPipelineFlags(uint32_t Bits) { PipelineFlags |= Bits; }
  uint32_t getReservedTemporaries() const { return ReservedTemporaries; }
  const std::map<std::string, SpvVariable *> &getVariablesByName() const { return VariablesByName; }
  SpvModule &getSpvModule() const { return Module; }
  llvm::LLVMContext &getContext() const { return Ctx; }
  SpvIRBuilder &getBuilder() { return Builder; }
  bool hasFailed() const { return Failed; }

  // Reports Message on the error channel and makes translateModule fail.
  // Answers null, so a caller can return it.
  std::nullptr_t fail(const llvm::Twine &Message);

  // --- Values -----------------------------------------------------------------
  // The LLVM value of a constant, variable, function, parameter, block or
  // instruction result; a miss is reported and answers null.
  llvm::Value *getValue(SpvObject *Object);
  // The function's LLVM function, translating it on first need.
  llvm::Function *getFunction(SpvFunction *Function);

  // --- Types and constants --------------------------------------------------
  // Null, reported, for a type without a translation.
  llvm::Type *translateType(SpvType *Type);
  llvm::StructType *translateStructType(SpvTypeStruct *Struct, bool Packed);
  llvm::StructType *getMatrixType(SpvType *Scalar, uint32_t Columns, uint32_t Rows,
                                  uint32_t Stride);
  llvm::Type *padElementType(llvm::Type *Element, uint32_t Size, uint32_t Stride,
                             uint32_t Alignment);
  // False, reported, for a gap above MaxPaddingBytes.
  bool appendPadding(std::vector<llvm::Type *> &Elements, uint32_t From, uint32_t To,
                     uint32_t Alignment);
  static constexpr uint32_t MaxPaddingBytes = 1u << 20;
  // False, reported, for a variable of the shader's own storage (private,
  // function, interface, work group) above MaxVariableBytes.
  bool fitsShaderOwnedStorage(llvm::Type *Type);
  static constexpr uint64_t MaxVariableBytes = uint64_t(1) << 26;
  llvm::Type *translateOpaqueType(SpvType *Type);
  std::string getOpaqueTypeName(SpvType *Type);
  llvm::Constant *translateConstant(SpvObject *Constant);
  llvm::Constant *makeConstantArray(llvm::ArrayType *Type,
                                    llvm::ArrayRef<llvm::Constant *> Elements);
  // The initialiser of a ray-query variable (or array of them): its location
  // and a running counter per query.
  llvm::Constant *buildRayQueryInitializer(SpvType *Type, uint32_t Location, uint32_t &Counter);
  // The LLVM element of SPIR-V member Member of a translated struct.
  uint32_t getStructElementIndex(llvm::StructType *Struct, uint32_t Member) const;
  // The LLVM forms of translateType: a matrix struct wraps its array of
  // columns; a padded element is {element, padding...}.
  bool isMatrixStruct(llvm::Type *Type) const { return MatrixTypes.count(Type) != 0; }
  bool isPaddedElement(llvm::Type *Type) const { return PaddedElementTypes.count(Type) != 0; }

  // --- Variables, memory and calls -------------------------------------------
  // The address space of a storage class; reported, 0, for one outside the table.
  uint32_t getAddressSpace(uint32_t StorageClass);
  llvm::GlobalVariable *translateGlobalVariable(SpvVariable *Variable);
  llvm::MDNode *buildVariableInfo(SpvVariable *Variable);
  // SpvPointer, the SPIR-V pointer accessed, may be null.
  llvm::LoadInst *loadWithAccess(llvm::Type *Type, llvm::Value *Pointer,
                                 const SpvAccessRecord &Access = {},
                                 SpvObject *SpvPointer = nullptr);
  llvm::StoreInst *storeWithAccess(llvm::Value *Value, llvm::Value *Pointer,
                                   const SpvAccessRecord &Access = {},
                                   SpvObject *SpvPointer = nullptr);
  void applyMemoryAccess(llvm::Instruction *Access, const SpvAccessHalf &Half);
  // The alignment the SPIR-V pointer guarantees, in bytes.
  uint32_t getPointerAlignment(SpvObject *Pointer);
  // Storage-buffer alias scopes: set up once, then every access through a
  // storage-buffer pointer with known roots is annotated.
  void setUpAliasScopes();
  void annotateAliasing(llvm::Instruction *Access, SpvObject *SpvPointer);
  llvm::CallInst *callBuiltin(llvm::StringRef Name, llvm::ArrayRef<llvm::Value *> Arguments,
                              llvm::ArrayRef<SpvType *> ArgumentTypes, llvm::Type *ReturnType,
                              unsigned AttributeSet, bool Mangle, bool Relaxed);
  std::string getTypeCode(SpvType *Type);
  void noteReservedTemporaries(llvm::Function *Callee);
  static llvm::SyncScope::ID getSyncScope(llvm::LLVMContext &Ctx, uint32_t Scope);
  // {value & 8191, value >> 13}: a texel index as a 2D coordinate in an image
  // 8192 texels wide.
  llvm::Value *splitLow13(llvm::Value *Value);

  // --- Value operations shared by the handlers ---------------------------------
  // An i1 form of a boolean value: i1 unchanged, the source of a zext of
  // i1, else a compare with zero.
  llvm::Value *toBool(llvm::Value *Value);
  // i1 (or a vector of i1) widened to i8 lanes; anything else unchanged.
  llvm::Value *boolToInt8(llvm::Value *Value);
  // A call of an LLVM or "llvm.zyt." intrinsic, declared for OverloadTypes.
  llvm::CallInst *callIntrinsic(llvm::Intrinsic::ID Intrinsic,
                                llvm::ArrayRef<llvm::Type *> OverloadTypes,
                                llvm::ArrayRef<llvm::Value *> Arguments);
  llvm::CallInst *callZytIntrinsic(llvm::StringRef Name, llvm::FunctionType *Type,
                                   llvm::ArrayRef<llvm::Value *> Arguments);
  // The fast-math word and medium-precision mark that RelaxedPrecision,
  // FPFastMathMode and NoContraction give a floating-point operation.
  llvm::Value *applyFloatDecorations(llvm::Value *Value, const SpvDecorationMap &Decorations);
  // Clears nnan, ninf and nsz from Word when the only entry point preserves
  // them for the scalar width of Type (SignedZeroInfNanPreserve).
  void applyFloatControls(llvm::Type *Type, uint32_t &Word);
  llvm::Value *insertVectorElements(llvm::Value *Vector, llvm::Value *Source, uint32_t Count,
                                    uint32_t Start);
  llvm::Value *buildComposite(llvm::Type *Type, llvm::ArrayRef<llvm::Value *> Parts);
  // The LLVM index path through the laid-out types to a SPIR-V member path.
  void buildIndexPath(llvm::Type *Type, llvm::ArrayRef<uint32_t> SpirvIndices,
                      std::vector<uint32_t> &Path);
  llvm::Value *insertAtPath(llvm::Value *Value, llvm::Value *Aggregate,
                            llvm::ArrayRef<uint32_t> SpirvIndices);
  llvm::Value *loadHandle(SpvVariable *Variable);

  // --- Built-in inputs -------------------------------------------------------
  void initBuiltInInputs();
  SpvVariable *findBuiltInVariable(uint32_t BuiltIn);
  llvm::Value *getSubgroupLocalInvocationId();
  llvm::IntegerType *getSubgroupMaskType();
  llvm::Constant *getActiveLanesMask();
  llvm::Value *maskToVector(llvm::Value *Mask, llvm::FixedVectorType *Type);
  llvm::Value *getCoverageMask();

  // --- Debug information (only when the module carries source text) ----------
  llvm::DIType *getDebugType(SpvType *Type);
  llvm::DISubprogram *getOrCreateSubprogram(SpvFunction *Function);

  // --- Functions ---------------------------------------------------------------
  llvm::Function *translateFunction(SpvFunction *Function);
  llvm::BasicBlock *getOrCreateBlock(SpvBlock *Block);
  // Opcode handlers of this part of the translator.
  llvm::Value *translateReturn(SpvInstruction *Inst);
  llvm::Value *translateReturnValue(SpvInstruction *Inst);
  llvm::Function *getCurrentFunction() const { return CurrentFunction; }

  // --- Control flow and calls (defined beside their handlers) ----------------
  // The block of block operand Slot of Inst, made when it does not exist
  // yet; an existing block asks the pipeline to optimise loops.
  llvm::BasicBlock *getBranchTarget(SpvInstruction *Inst, uint32_t Slot);
  // The OpLoopMerge of the innermost loop around Block, or null.
  SpvInstruction *getLoopOf(SpvBlock *Block) const;
  // The "llvm.loop" node of the loop that LoopMerge heads, made once.
  llvm::MDNode *getLoopNode(SpvInstruction *LoopMerge);
  // Phi is completed with its incoming values once every function is made.
  void addPendingPhi(SpvInstruction *Inst, llvm::PHINode *Phi) {
    PendingPhis.emplace_back(Inst, Phi);
  }
  // "noalias" on a call of Callee whose storage-buffer roots are known.
  void annotateCallAliasing(llvm::CallInst *Call, SpvObject *Callee);

  // --- Names and metadata ------------------------------------------------------
  void assignLinkNames();
  void writeModuleMetadata();

private:
  struct RootSet {
    bool Unknown = false;
    std::set<SpvObject *, SpvSerialOrder> Variables;
    void add(const RootSet &Other) {
      Unknown |= Other.Unknown;
      Variables.insert(Other.Variables.begin(), Other.Variables.end());
    }
  };
  const RootSet &getRootVariables(SpvObject *Pointer);
  llvm::MDNode *getScopeList(const std::vector<llvm::Metadata *> &Scopes);
  void resetCaches();
  void setPipelineFlagsFromModule();
  const llvm::AttributeList &getBuiltinAttributes(size_t Set);
  void fillLoopMembership(SpvBlock *Entry);
  std::vector<SpvVariable *> getInterfaceOrder() const;
  void completePendingPhis();
  void translateBlock(SpvBlock *Block);
  void translateInstruction(SpvInstruction *Inst);
  void emitEpilogue(llvm::Function *Function);
  llvm::Type *translateTypeUncached(SpvType *Type);
  llvm::Type *translateArrayType(SpvType *Array);
  llvm::Type *translateFunctionType(SpvType *Function);
  llvm::StructType *getNamedHandleType(llvm::StringRef Name, llvm::ArrayRef<llvm::Type *> Body);
  llvm::Constant *translateConstantUncached(SpvObject *Constant);
  llvm::Constant *translateCompositeConstant(SpvObject *Constant);
  void initBuiltInFromCall(SpvVariable *Variable, llvm::StringRef Name);
  void initWorkItemBuiltIn(SpvVariable *Variable, llvm::StringRef Intrinsic, const uint32_t *Sizes);
  llvm::Value *loadVariable(SpvVariable *Variable);
  void storeVariable(SpvVariable *Variable, llvm::Value *Value);
  // The address of the first 32-bit element of a mask or table variable.
  llvm::Value *getFirstElementAddress(SpvVariable *Variable, llvm::Value *Index);
  void zeroUnwrittenOutputs();

  SpvModule &Module;
  llvm::LLVMContext &Ctx;
  SpvCompileContext *CompileContext;
  std::unique_ptr<llvm::Module> LlvmModule;
  SpvIRBuilder Builder;
  llvm::MDBuilder MDB;
  std::unique_ptr<TypeSizeInfo> SizeInfo;
  llvm::DIBuilder *DIB = nullptr;
  llvm::DICompileUnit *CompileUnit = nullptr;
  llvm::DIFile *DebugFile = nullptr;
  std::vector<llvm::DIScope *> DebugScopes;
  std::map<SpvObject *, llvm::DINode *, SpvSerialOrder> DebugNodes;

  std::unordered_map<std::string, SpvObject *> LlvmNames;
  std::unordered_map<std::string, SpvObject *> VariableSourceNames;
  std::map<SpvObject *, llvm::Type *> TypeCache;
  std::map<SpvObject *, llvm::StructType *> LayoutTypeCache;
  std::map<SpvObject *, llvm::Value *> Values;
  std::map<SpvBlock *, llvm::BasicBlock *> BlockExits;
  std::map<llvm::StructType *, std::vector<uint32_t>> StructMemberMap;
  std::vector<std::pair<SpvInstruction *, llvm::PHINode *>> PendingPhis;
  uint32_t PipelineFlags = 0;
  std::array<llvm::AttributeList, 13> BuiltinAttributes;
  std::set<llvm::Type *> PaddedElementTypes;
  std::set<llvm::Type *> MatrixTypes;
  std::map<SpvBlock *, SpvInstruction *> LoopMembership;
  std::map<std::string, SpvVariable *> VariablesByName;
  uint32_t ReservedTemporaries = 0;
  bool Failed = false;
  // Alias-scope tables of the storage buffers.
  llvm::MDNode *AliasDomain = nullptr;
  llvm::MDNode *AliasedScope = nullptr;
  std::map<SpvObject *, llvm::MDNode *, SpvSerialOrder> BufferScopes;
  std::vector<llvm::Metadata *> AllScopes; // in creation order
  std::map<SpvObject *, RootSet> RootSets;
  std::map<std::vector<llvm::Metadata *>, llvm::MDNode *> ScopeLists;
  // The function being translated, for the handlers of its returns.
  llvm::Function *CurrentFunction = nullptr;
  // The loop node of each OpLoopMerge, shared by all its latch branches.
  std::map<SpvInstruction *, llvm::MDNode *, SpvSerialOrder> LoopCache;
};

} // namespace pxc
