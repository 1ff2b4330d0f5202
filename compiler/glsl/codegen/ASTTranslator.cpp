//===- ASTTranslator.cpp - Construction and shared operations -------------===//

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/ControlFlowScope.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/ProgramInfoSetup.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/support/CompilerState.h"
#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <cstdlib>
#include <cstring>

using namespace llvm;

namespace pxc {

// Sets up the state that code generation starts from, and carries precision from pointers to the
// loads made through them. The base constructor leaves the builder in the entry block of a new
// glsl_main; the derived one then fills the module result, sets up the program information and
// neutralises the precision state. pointerPrecision is the shared record: copyPrecisionState hands
// an entry to another pointer, and loadWithPrecisionState reads its range. Selections are only
// queued in accessChain here, and a type that cannot be translated sets hasError.
IRTranslatorBase::IRTranslatorBase(GLSLCompilerState *State, SymbolTable *Table, Module &M,
                                   ShaderModuleFlags *Flags, uint32_t ShaderType,
                                   TranslatedSymbolInfo *Symbols, const uint8_t *FeatureByte)
    : NamedCompilerObject("AST_Translator", State, Table), moduleFlags(Flags),
      context(&M.getContext()),
      builder(M.getContext(), ConstantFolder(), PrecisionInserter(0, false)), module(&M),
      typeSizeInfo(std::make_unique<TypeSizeInfo>(M)),
      typeTranslator(State, M, Table, typeSizeInfo.get()), shaderType(ShaderType),
      symbolInfo(Symbols) {
  uint8_t Feature = FeatureByte ? *FeatureByte : 0;
  // Bit 3 gives noNaNs and bit 2 noInfs: 0x0c sets both, 0x08 only noNaNs.
  noNaNs = (Feature >> 3) & 1;
  noInfs = (Feature >> 2) & 1;
  Function *Main = Function::Create(FunctionType::get(Type::getVoidTy(*context), false),
                                    GlobalValue::ExternalLinkage, "glsl_main", M);
  moduleFlags->mainFunction = Main;
  builder.SetInsertPoint(BasicBlock::Create(*context, "", Main));
}

// Defined here because the header only forward-declares TypeSizeInfo, and destroying the
// unique_ptr needs the complete type.
IRTranslatorBase::~IRTranslatorBase() = default;

void IRTranslatorBase::resetPrecisionState() {
  builder.setFastMathFlags(PrecisionInserter::fastMathFlags(~0u));
  builder.getInserter().FastMathWord = ~0u;
  builder.getInserter().MediumPrecision = false;
  mediumPrecision = 0;
}

Value *IRTranslatorBase::copyPrecisionState(Value *From, Value *To) {
  auto It = pointerPrecision.find(From);
  // Without an entry for From, To keeps whatever state it already had.
  if (It != pointerPrecision.end() && From != To) {
    PrecisionState Copy = It->second;
    pointerPrecision[To] = Copy;
  }
  return To;
}

LoadInst *IRTranslatorBase::loadWithPrecisionState(Type *ValueType, Value *Ptr, bool Volatile,
                                                   const Twine &Name) {
  PrecisionInserter &Inserter = builder.getInserter();
  bool SavedMedium = Inserter.MediumPrecision;
  // The inserter's flag follows mediumPrecision for this one load and is then put back, so
  // instructions built afterwards are unaffected.
  Inserter.MediumPrecision = mediumPrecision != 0;
  LoadInst *Load = builder.CreateLoad(ValueType, Ptr, Volatile, Name);
  Inserter.MediumPrecision = SavedMedium;
  auto It = pointerPrecision.find(Ptr);
  if (It != pointerPrecision.end() && It->second.range)
    Load->setMetadata(LLVMContext::MD_range, It->second.range);
  // The mark promises that this memory does not change while the program can read it, so the
  // optimiser may move or merge such loads; a store to address space 10 would break that.
  if (Ptr->getType()->getPointerAddressSpace() == 10)
    Load->setMetadata(LLVMContext::MD_invariant_load, MDNode::get(*context, {}));
  return Load;
}

AST_Translator::AST_Translator(GLSLCompilerState *State, ParseContext *Context, SymbolTable *Table,
                               GLSLTranslationResult *Translation, GLSLModuleResult *ModuleResult,
                               const uint8_t *FeatureByte, Module &M, ShaderModuleFlags *Flags)
    : IRTranslatorBase(State, Table, M, Flags, Context->stage, Translation->symbolInfo.get(),
                       FeatureByte),
      moduleResult(ModuleResult), parseContext(Context), programInfo(nullptr) {
  ModuleResult->shaderType = Context->stage;
  ModuleResult->symbolTable = Table;
  ModuleResult->languageWord = StateDeprecationVersion(State);
  // Zeroed first, so the words stay 0 when there is no State or it has no owner.
  std::memset(&ModuleResult->stageWords, 0, sizeof(ModuleResult->stageWords));
  if (State && State->owner)
    std::memcpy(&ModuleResult->stageWords, &State->owner->layout, sizeof(ModuleResult->stageWords));
  ModuleResult->barrierCount = 0;
  ModuleResult->translation = Translation;

  // programInfo points into Translation, which must therefore outlive this translator.
  if (initProgramInfo(Translation->programInfo, State, *ModuleResult, Table, std::malloc))
    programInfo = &Translation->programInfo;
  else
    // Every later step may record into the program information: without it
    // the compile cannot succeed.
    failWithInternalError();
  resetPrecisionState();
}

AST_Translator::~AST_Translator() = default;

Type *AST_Translator::translateTypeRecord(const FullySpecifiedType &Record, int32_t OuterArraySize,
                                          uint8_t *HasOpaque) {
  // The pxc:: qualifier is needed: inside the class the plain name finds this method, which hides
  // the free function.
  Type *T = pxc::translateTypeRecord(typeTranslator, Record, OuterArraySize, HasOpaque);
  // The type translator counted the internal error.
  if (!T)
    hasError = 1;
  return T;
}

uint64_t AST_Translator::recordListEntry(uint32_t Kind, uint32_t SymbolId, Value *Step,
                                         uint8_t Opaque) {
  // The dimension keeps its default of 0, the outermost; the first step on an empty chain returns
  // 1.
  accessChain.push_back(AccessStep{Opaque, Step, SymbolId, static_cast<uint8_t>(Kind)});
  return accessChain.size();
}

} // namespace pxc
