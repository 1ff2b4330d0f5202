//===- StageTranslators.cpp - The code generators of the shader stages ----===//
//
// The stage classes with their trivial bodies. The other bodies are in the
// stage files (VertexStage.cpp, FragmentStage.cpp, ComputeStage.cpp,
// GeometryStage.cpp, ArrayedVariables.cpp).
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/StageTranslators.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "glsl/frontend/support/GLSLTypes.h"

#include <new>

using namespace llvm;

namespace pxc {

// Supplies the constructors of the four stage generators and those stage operations that do
// nothing or need a few statements. createStageTranslator turns the shader type into one of the
// classes, and from then on virtual calls select the stage's behaviour. Empty bodies and null
// results let the shared walk call an operation without asking which stage it is in. Little state
// is touched here: currentFunction, and the arrayed-output map of the geometry and tessellation
// class.
#define PXC_STAGE_CONSTRUCTOR_BODY(Class)                                                          \
  Class::Class(GLSLCompilerState *State, ParseContext *Context, SymbolTable *Table,                \
               GLSLTranslationResult *Translation, GLSLModuleResult *ModuleResult,                 \
               const uint8_t *FeatureByte, llvm::Module &M, ShaderModuleFlags *Flags)              \
      : AST_Translator(State, Context, Table, Translation, ModuleResult, FeatureByte, M, Flags) {} \
  Class::~Class() = default;

// The parameter list must match PXC_STAGE_CONSTRUCTOR in the header, so a new argument has to be
// added in both macros and in createStageTranslator. The expansion ends with its own semicolon,
// hence none here.
PXC_STAGE_CONSTRUCTOR_BODY(VertexASTTranslator)
PXC_STAGE_CONSTRUCTOR_BODY(FragmentASTTranslator)
PXC_STAGE_CONSTRUCTOR_BODY(ComputeASTTranslator)
PXC_STAGE_CONSTRUCTOR_BODY(GeometryTessASTTranslator)
#undef PXC_STAGE_CONSTRUCTOR_BODY

// Vertex ---------------------------------------------------------------------
void VertexASTTranslator::noteGlobalVariable(uint32_t, uint32_t, Value *) {}
Value *VertexASTTranslator::translateArrayedVariable(uint32_t, FullySpecifiedType *, bool) {
  return nullptr;
}
// Pixel-local storage is kept in maps of FragmentASTTranslator, so this stage has nothing to hand
// back and emits no code.
Value *VertexASTTranslator::translatePixelLocalVariable(uint32_t, FullySpecifiedType *, bool) {
  return nullptr;
}
// A null currentFunction marks global scope: translateDeclarationList defers size effects, and
// initialiseFoldedUniform sets initialisers, just while it is null. A stale function here would
// make global declarations look local.
void VertexASTTranslator::beginTranslation(ParseTreeNode *) { currentFunction = nullptr; }
// The output patch size belongs to tessellation control shaders only.
void VertexASTTranslator::finishTranslation() {}
void VertexASTTranslator::beginMainBody() {}
void VertexASTTranslator::finishFunctionBody() {}
void VertexASTTranslator::printStageMaps(raw_ostream &) {}
void VertexASTTranslator::noteArrayedOutput(uint32_t, FullySpecifiedType *) {}
Value *VertexASTTranslator::translateStageBuiltinCall(uint32_t, ArrayRef<Value *>) {
  return nullptr;
}
Value *VertexASTTranslator::storeStageVariable(unsigned, Value *, Value *) { return nullptr; }
Value *VertexASTTranslator::translateArrayedAccess(FullySpecifiedType *, bool, bool, Value *,
                                                   Value *) {
  return nullptr;
}

// Fragment -------------------------------------------------------------------
Value *FragmentASTTranslator::translateArrayedVariable(uint32_t, FullySpecifiedType *, bool) {
  return nullptr;
}
void FragmentASTTranslator::beginTranslation(ParseTreeNode *) {}
// createBlock gives new blocks currentFunction as their parent, so blocks created after this call
// go into main, whichever function was current before.
void FragmentASTTranslator::finishTranslation() { currentFunction = moduleFlags->mainFunction; }
void FragmentASTTranslator::beginMainBody() {}
void FragmentASTTranslator::printStageMaps(raw_ostream &) {}
void FragmentASTTranslator::noteArrayedOutput(uint32_t, FullySpecifiedType *) {}
Value *FragmentASTTranslator::translateStageBuiltinCall(uint32_t, ArrayRef<Value *>) {
  return nullptr;
}
Value *FragmentASTTranslator::storeStageVariable(unsigned, Value *, Value *) { return nullptr; }
Value *FragmentASTTranslator::translateArrayedAccess(FullySpecifiedType *, bool, bool, Value *,
                                                     Value *) {
  return nullptr;
}

// Compute --------------------------------------------------------------------
void ComputeASTTranslator::noteGlobalVariable(uint32_t, uint32_t, Value *) {}
Value *ComputeASTTranslator::translateArrayedVariable(uint32_t, FullySpecifiedType *, bool) {
  return nullptr;
}
Value *ComputeASTTranslator::translatePixelLocalVariable(uint32_t, FullySpecifiedType *, bool) {
  return nullptr;
}
// Unlike the vertex stage, this leaves currentFunction as it finds it.
void ComputeASTTranslator::beginTranslation(ParseTreeNode *) {}
void ComputeASTTranslator::finishTranslation() {}
void ComputeASTTranslator::beginMainBody() {}
void ComputeASTTranslator::finishFunctionBody() {}
void ComputeASTTranslator::printStageMaps(raw_ostream &) {}
void ComputeASTTranslator::noteArrayedOutput(uint32_t, FullySpecifiedType *) {}
Value *ComputeASTTranslator::translateStageBuiltinCall(uint32_t, ArrayRef<Value *>) {
  return nullptr;
}
Value *ComputeASTTranslator::storeStageVariable(unsigned, Value *, Value *) { return nullptr; }
Value *ComputeASTTranslator::translateArrayedAccess(FullySpecifiedType *, bool, bool, Value *,
                                                    Value *) {
  return nullptr;
}

// Geometry and tessellation --------------------------------------------------
void GeometryTessASTTranslator::noteGlobalVariable(uint32_t, uint32_t, Value *) {}
Value *GeometryTessASTTranslator::translatePixelLocalVariable(uint32_t, FullySpecifiedType *,
                                                              bool) {
  return nullptr;
}
void GeometryTessASTTranslator::finishFunctionBody() {}

// Either usage flag is enough, so an output that is assigned but not read still gets an entry. The
// map orders entries by symbol id, not by call order: noting 9 and then 4 iterates as 4, 9.
void GeometryTessASTTranslator::noteArrayedOutput(uint32_t SymbolId, FullySpecifiedType *Record) {
  // Only outputs the program uses get a place in the control point.
  if (!Record || !(Record->usageFlags & (UF_Assigned | UF_Read)))
    return;
  // The zeros merely reserve the entry until its real place is known. The assignment overwrites,
  // so noting an id again after its place was set would reset both numbers to 0.
  arrayedOutputs[SymbolId] = ArrayedOutputSlot{0, 0};
}

// The caller receives a raw pointer from new and must delete it. Null has two causes, an unknown
// shader type or a failed allocation, since the nothrow form returns null instead of throwing.
AST_Translator *createStageTranslator(uint32_t ShaderType, GLSLCompilerState *State,
                                      ParseContext *Context, SymbolTable *Table,
                                      GLSLTranslationResult *Translation,
                                      GLSLModuleResult *ModuleResult, const uint8_t *FeatureByte,
                                      Module &M, ShaderModuleFlags *Flags) {
  switch (ShaderType) {
  case 0:
    return new (std::nothrow) VertexASTTranslator(State, Context, Table, Translation, ModuleResult,
                                                  FeatureByte, M, Flags);
  case 1:
    return new (std::nothrow) FragmentASTTranslator(State, Context, Table, Translation,
                                                    ModuleResult, FeatureByte, M, Flags);
  case 2:
    return new (std::nothrow) ComputeASTTranslator(State, Context, Table, Translation, ModuleResult,
                                                   FeatureByte, M, Flags);
  // Types 3 to 5 share one class and ShaderType is not passed on, so code that must tell them
  // apart cannot get the number from the constructor's arguments directly.
  case 3:
  case 4:
  case 5:
    return new (std::nothrow) GeometryTessASTTranslator(State, Context, Table, Translation,
                                                        ModuleResult, FeatureByte, M, Flags);
  // ShaderType is unsigned, so a negative number converted by a caller arrives as a large value
  // and ends here too, as 6 does.
  default:
    return nullptr;
  }
}

} // namespace pxc
