//===- ExpressionValues.cpp - R-values and l-values of expressions --------===//
//
// translateRValue gives the value of an expression: the node's translation,
// loaded when it is an address, then normalised (boolean vectors of blocks
// widened to all ones, block matrices in their plain layout, samplers and
// images as descriptors, one-element vectors as scalars). translateLValue
// gives the address a store goes to.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/ImageFormats.h"
#include "glsl/codegen/RecordTypes.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/codegen/TypeNameSuffixes.h"

#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "llvmcompat/TypedPointers.h"
#include "target/Analysis/PointerUtils.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Pipeline/Pipelines.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/SaveAndRestore.h"

using namespace llvm;

namespace pxc {

namespace {

// gl_QZMImageStore_ConvFmt: the driver's format word of each image slot.
constexpr uint32_t ImageFormatTableBuiltin = 222;

// Builds values and addresses on top of translateNode, which is asked for an address with 2 and
// for a value with 1, though the latter may still come back as an address to load. Both entry
// points look up the node's symbol record first and let its kind and type choose the steps. A
// sampler or image handle goes through assembleOpaqueDescriptor, which also files what it makes in
// samplerPairValues, keyed by the underlying object of the handle's pointer. A null result stands
// for failure, so callers test for it.
bool isBoolVector(uint32_t Type) { return Type >= ty::BVec2 && Type <= ty::BVec4; }

// Doubles take two separate ranges of type codes, scalar with vectors and matrices, so both are
// tested. The test relies on the order of the enumerators.
bool isDouble(uint32_t Type) {
  return (Type >= ty::Double && Type <= ty::DVec4) || (Type >= ty::DMat2x2 && Type <= ty::DMat4x4);
}

// The format layout qualifier of an image, when it has one.
bool imageFormatId(const QualifiedType &Type, uint32_t &FormatId) {
  // The first entry that is set and whose layout id getImageFormatCode knows wins; other
  // qualifiers in the list are passed over. A null entry list counts as empty.
  for (uint32_t I = 0; I < Type.layoutEntryCount && Type.layoutEntries; ++I) {
    const LayoutEntry &E = Type.layoutEntries[I];
    uint32_t PixelFormat = 0;
    int32_t FormatClass = IFC_None;
    if (E.set && getImageFormatCode(E.layoutId, PixelFormat, FormatClass)) {
      FormatId = E.layoutId;
      return true;
    }
  }
  // FormatId keeps the caller's value here.
  return false;
}

} // namespace

// A two-dimensional sampler takes the suffix only with bypassIntermediate set, a two-dimensional
// image also whenever shaderType is not 2. Without the bypass, an Image2D gives false for
// shaderType 2 and true for shaderType 0. A null state counts as no bypass.
bool AST_Translator::pairTypeHasExtraSuffix(uint32_t Specifier) const {
  bool Bypass = state && state->bypassIntermediate;
  if (Specifier == ty::Sampler2D || Specifier == ty::ISampler2D || Specifier == ty::USampler2D)
    return Bypass;
  if (Specifier == ty::Image2D || Specifier == ty::IImage2D || Specifier == ty::UImage2D)
    return Bypass || shaderType != 2;
  return false;
}

// The position of the handle Ptr points to inside its variable.
static Value *handleIndex(GLSLIRBuilder &B, const DataLayout &DL, Value *Ptr) {
  // A pointer to the variable itself, with no step into it, is position 0.
  if (isa<GlobalVariable>(Ptr) || getUniqueUnderlyingObject(Ptr) == Ptr)
    return B.getInt32(0);
  // With a run-time index the position is the index before the last one. For the indices 0, i, 0
  // the instruction has four operands, the pointer first, and operand 4 - 2 = 2 is i.
  if (auto *GEP = dyn_cast<GetElementPtrInst>(Ptr)) {
    if (!GEP->hasAllConstantIndices() && GEP->getNumIndices() >= 2)
      return GEP->getOperand(GEP->getNumOperands() - 2);
  }
  // A constant position comes from the byte offset divided by the size of one handle: offset 16
  // with handles of 8 bytes is position 2. A handle type of size zero gives 0 instead of a
  // division by zero.
  APInt Offset(DL.getIndexTypeSizeInBits(Ptr->getType()), 0);
  Ptr->stripAndAccumulateConstantOffsets(DL, Offset, /*AllowNonInbounds=*/true);
  uint64_t Size = DL.getTypeAllocSize(getPointerElementType(Ptr->getType()));
  return B.getInt32(Size ? uint32_t(Offset.getZExtValue() / Size) : 0);
}

Value *AST_Translator::assembleOpaqueDescriptor(const QualifiedType &Declared, Value *Ptr,
                                                Value *Loaded) {
  uint32_t Specifier = Declared.typeSpecifier;
  bool IsImage = IsImageType(Specifier);
  // The type goes in the first argument for a sampler and in the second for an image; the other
  // one is 0.
  StructType *Descriptor = typeTranslator.getLocalSamplerImagePairType(
      IsImage ? 0 : Specifier, IsImage ? Specifier : 0, pairTypeHasExtraSuffix(Specifier));
  auto *LoadedType = dyn_cast<StructType>(Loaded->getType());
  if (!Descriptor || !LoadedType || LoadedType->getNumElements() != 2) {
    failWithInternalError();
    return nullptr;
  }
  // A sampler keeps this zero; only images get a format word.
  Value *Format = builder.getInt32(0);
  uint32_t FormatId = 0, PackFormat = 0;
  // The format is a constant only when the qualifier is present and also has a pack format;
  // failing either, the image takes the table path below.
  if (IsImage && imageFormatId(Declared, FormatId) && getImagePackFormat(FormatId, PackFormat)) {
    Format = builder.getInt32(PackFormat);
  } else if (IsImage) {
    // The image's format is known at run time only: the word comes from
    // the driver's table, indexed once the image's slot is known.
    Value *Table = findOrDeclareBuiltin(ImageFormatTableBuiltin,
                                        int32_t(opaqueUniformSlots ? opaqueUniformSlots : 1));
    // The undef index keeps the place of the image's slot, which is not known here.
    Value *Indices[] = {builder.getInt32(0), UndefValue::get(builder.getInt32Ty()),
                        builder.getInt32(0)};
    // The indexed type is worked out before the address is made: getIndexedType gives null for
    // indices that do not fit the table, whereas creating the instruction with them would be
    // invalid.
    Type *Word = Table && Table->getType()->isPointerTy()
                     ? GetElementPtrInst::getIndexedType(getPointerElementType(Table->getType()),
                                                         makeArrayRef(Indices))
                     : nullptr;
    if (!Word || !Word->isIntegerTy(32)) {
      // An error already noted is not counted again.
      if (!hasError)
        failWithInternalError();
      return nullptr;
    }
    // An instruction even over constants, so that the fix-up finds it.
    Value *Slot = builder.Insert(GetElementPtrInst::Create(getPointerElementType(Table->getType()),
                                                           Table, makeArrayRef(Indices)));
    copyPrecisionState(Table, Slot);
    samplerPairValues[getUniqueUnderlyingObject(Ptr)].push_back({Ptr, Slot});
    Format = loadWithPrecisionState(Word, Slot, false);
  }
  // The loaded halves change places: element 0 goes to {1, 0} and element 1 to {0, 0}, beside the
  // format word at {0, 1}. The position inside the variable goes to {2}.
  Value *D = UndefValue::get(Descriptor);
  D = builder.CreateInsertValue(D, Format, {0, 1});
  D = builder.CreateInsertValue(D, builder.CreateExtractValue(Loaded, 0), {1, 0});
  D = builder.CreateInsertValue(D, builder.CreateExtractValue(Loaded, 1), {0, 0});
  D = builder.CreateInsertValue(D, handleIndex(builder, module->getDataLayout(), Ptr), {2});
  // An image with a run-time format leaves two entries under its variable, the slot address and
  // then this descriptor; other handles leave one. Ptr tells apart the elements of one variable.
  samplerPairValues[getUniqueUnderlyingObject(Ptr)].push_back({Ptr, D});
  return D;
}

// The boolean and matrix steps apply only to a variable whose translation was an address and was
// loaded here. A translation that is already a value goes straight on to the handle and one-lane
// steps.
Value *AST_Translator::translateRValue(ParseTreeNode *Node, bool WantAddress) {
  if (!Node) {
    failWithInternalError();
    return nullptr;
  }
  // An unknown symbol counts its internal error in the lookup.
  void *Record = SymTabGetCheckedData(state, symbolTable, Node->symbolId, false, 0);
  const QualifiedType *Declared = Record ? symbolRecordType(Record) : nullptr;
  if (!Declared) {
    hasError = 1;
    return nullptr;
  }
  // The kind is the first word of a record, so it can be read before the record is cast to the
  // type that belongs to that kind.
  bool IsVariable = *static_cast<uint32_t *>(Record) == SK_Variable;
  // An atomic counter is handed on as its address, so no plain load of it is made here.
  if (IsVariable && Declared->typeSpecifier == GTS_AtomicUint)
    WantAddress = true;
  Value *R = translateNode(Node, WantAddress ? 2 : 1);
  // Outside a function there is no block for the loads and conversions below, so the translation
  // goes out as it stands.
  if (!R || WantAddress || !currentFunction)
    return R;
  bool IsPointer = R->getType()->isPointerTy();
  if (!IsPointer && isa<ConstantExpr>(R) && !isa<GEPOperator>(R))
    return R;

  Value *Ptr = IsPointer ? R : nullptr;
  Value *V = R;
  if (IsPointer) {
    Type *ValueType = getPointerElementType(R->getType());
    V = nullptr;
    if (IsVariable) {
      setPrecision(Declared->precision);
      // A variable with either of the two lowest memory qualifier bits set is loaded directly and
      // does not go through loadRegister.
      if (!isSamplerOrImageType(Declared->typeSpecifier) && (Declared->memoryQualifiers & 3))
        V = loadWithPrecisionState(ValueType, R, true);
    }
    if (!V) {
      V = loadRegister(R);
      if (hasError)
        return nullptr;
      // A null from loadRegister without an error only means that it had no value to give; the
      // plain load takes over.
      if (!V)
        V = loadWithPrecisionState(ValueType, R, false);
    }
    if (IsVariable) {
      auto *Variable = static_cast<FullySpecifiedType *>(Record);
      uint32_t Storage = Declared->storageQualifier;
      // Any non-zero component of a block's boolean vector counts as true. Comparing with zero and
      // extending the sign turns (1, 0, 7) into (-1, 0, -1). Arrays keep their stored words.
      if (!V->getType()->isArrayTy() && (Storage == GSQ_Uniform || Storage == GSQ_Buffer) &&
          isBoolVector(Declared->typeSpecifier))
        V = builder.CreateSExt(builder.CreateICmpNE(V, Constant::getNullValue(V->getType())),
                               V->getType());
      if (Declared->arrayDimensionCount && Declared->arraySizes && Declared->arraySizes[0] == -1)
        return V;
      // The selected member's layout goes into a copy, so the symbol's own record keeps its type
      // for later uses.
      FullySpecifiedType Laid = *Variable;
      Laid.type = withSelectedMemberLayout(Node->symbolId, Variable->type);
      V = applyMatrixLayout(true, Laid, V);
      if (!V)
        return nullptr;
    }
  }
  // A value that already has the local descriptor type must not be assembled a second time.
  if (isSamplerOrImageType(Declared->typeSpecifier) &&
      getSamplerImageKind(V->getType()) != SIK_SamplerImagePairLocal) {
    // The first load gave the address of the handle. Ptr moves along with it, because the
    // descriptor's position and its key in samplerPairValues are taken from the pointer the handle
    // is read through.
    if (V->getType()->isPointerTy()) {
      Ptr = V;
      V = loadWithPrecisionState(getPointerElementType(V->getType()), V, false);
    }
    // A handle that came as a bare value has no variable to be filed under and no position in it.
    if (!Ptr) {
      failWithInternalError();
      return nullptr;
    }
    V = assembleOpaqueDescriptor(*Declared, Ptr, V);
    if (!V)
      return nullptr;
  } else if (V->getType()->isPointerTy()) {
    V = loadWithPrecisionState(getPointerElementType(V->getType()), V, false);
  }
  auto *OneLane = dyn_cast<FixedVectorType>(V->getType());
  if (OneLane && OneLane->getNumElements() == 1) {
    // A single lane picked by a shuffle is read straight from the shuffle's source: mask <2>
    // becomes an extract of lane 2. A negative mask entry names no lane, so that case extracts
    // from the shuffle itself.
    auto *Shuffle = dyn_cast<ShuffleVectorInst>(V);
    if (Shuffle && Shuffle->getShuffleMask()[0] >= 0) {
      Value *Source = Shuffle->getOperand(0);
      int Lane = Shuffle->getShuffleMask()[0];
      V = builder.CreateExtractElement(Source, builder.getInt32(uint32_t(Lane)));
      // Other users may still need the shuffle; it goes only when nothing else uses it.
      if (Shuffle->use_empty())
        Shuffle->eraseFromParent();
    } else {
      V = builder.CreateExtractElement(V, builder.getInt32(0));
    }
  }
  return V;
}

// A sampler or image leaf gives its storage and an atomic counter leaf its counter address. Other
// variables and call results go to translateNode, and a symbol of another kind is an internal
// error.
Value *AST_Translator::translateLValue(ParseTreeNode *Node) {
  if (!Node) {
    failWithInternalError();
    return nullptr;
  }
  void *Record = SymTabGetCheckedData(state, symbolTable, Node->symbolId, false, 0);
  if (!Record) {
    hasError = 1;
    return nullptr;
  }
  uint32_t Kind = *static_cast<uint32_t *>(Record);
  // A declaration or an assignment comes here whole: only a selection or
  // a variable is a target.
  bool IsTarget =
      Node->kind == PNK_Leaf || Node->kind == PNK_FieldSelection || Node->kind == PNK_Index;
  // The flag is also cleared, so a whole assignment does not pass its parent's setting on to its
  // operands. The earlier value comes back on every return.
  SaveAndRestore<uint8_t> StoreTarget(translatingStoreTarget, IsTarget);
  if (Node->kind == PNK_Leaf && Kind == SK_Variable) {
    auto *Variable = static_cast<FullySpecifiedType *>(Record);
    // This runs for each variable leaf, not only for the opaque ones, and so also notes a double
    // variable that is only stored to.
    Value *R = translateSymbolReference(Node);
    if (isSamplerOrImageType(Variable->type.typeSpecifier))
      return R;
    if (Variable->type.typeSpecifier == GTS_AtomicUint)
      return R ? getAtomicCounterAddress(R, Variable, nullptr) : nullptr;
  }
  if (Kind == SK_Variable || Kind == SK_CallResult)
    return translateNode(Node, 2);
  failWithInternalError();
  return nullptr;
}

// Besides giving the storage, this requests double emulation when the variable's type is a double
// one. The flag is only added here, so one such reference is enough for the module.
Value *AST_Translator::translateSymbolReference(ParseTreeNode *Node) {
  Value *Storage = translateGlobalSymbol(Node->symbolId, false);
  const auto *Record =
      static_cast<const FullySpecifiedType *>(SymTabGetData(symbolTable, Node->symbolId));
  if (Record && Record->kind == SK_Variable && isDouble(Record->type.typeSpecifier))
    moduleFlags->pipelineFlags |= PipelineFeature::EmulateDoubles;
  return Storage;
}

} // namespace pxc
