//===- TextureCalls.cpp - Texture and image built-in calls ----------------===//
//
// Texture lookups, texel fetches, gathers and image functions become calls
// of functions that the texture and image lowering defines later. Every
// form of a lookup is named canonically ("texture2DLod" is "textureLod",
// with "l:" before the name below high precision) and takes its operands in
// one order whatever the GLSL overload: sampler, coordinate, gradients,
// offset, level-of-detail clamp, depth reference or gather component, then
// level of detail or bias and sample index. Which operands a call has is
// read from the names of the built-in's declared parameters.
//
// Each lookup call gets a declaration of its own, so that the later passes
// can specialise it per sampler.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/BuiltinCallArguments.h"
#include "glsl/codegen/BuiltinCallAttributes.h"
#include "glsl/codegen/BuiltinCallNames.h"
#include "glsl/codegen/BuiltinCalls.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/IntrinsicCalls.h"
#include "glsl/codegen/TypeClasses.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "glsl/BuiltInNumbers.h"
#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace pxc {

namespace {

constexpr uint32_t SizeQueryFact = 0x20000;
constexpr uint32_t TextureCallFact = 0x400;
constexpr uint32_t ShadowSamplerFact = 0x40000;
constexpr uint32_t WritableImageFact = 0x80;
constexpr uint32_t CoherentMemory = 0x1;
constexpr uint32_t VolatileMemory = 0x2;
// The operand bits from sampler to data, without the projective mark.
constexpr uint32_t OperandBits = 0x7FFF & ~texop::Projective;

bool isShadowSampler(uint32_t T) {
  return inNumberRange(T, ty::Sampler1DShadow, ty::SamplerCubeArrayShadow);
}
bool isBufferSampler(uint32_t T) { return inNumberRange(T, ty::SamplerBuffer, ty::USamplerBuffer); }
bool isMultisampleSampler(uint32_t T) {
  return inNumberRange(T, ty::Sampler2DMSArray, ty::USampler2DMSArrayOES) ||
         inNumberRange(T, ty::Sampler2DMS, ty::USampler2DMS);
}

// The initial operand flags of a lookup and the usage bits its sampler
// gets; false for a number that does not take the lookup form.
bool lookupForm(uint32_t Number, uint32_t &Flags, uint32_t &Usage) {
  Flags = Usage = 0;
  switch (Number) {
  case bifn::TextureProjLookup:
  case bifn::TextureProjLod:
  case bifn::TextureProjGrad:
  case bifn::TextureRectProj:
  case bifn::TextureProjOffset:
  case bifn::TextureProjLodOffset:
  case bifn::TextureProjGradOffset:
    Flags = texop::Projective;
    return true;
  case bifn::TexelFetch:
    Flags = texop::TexelFetch;
    Usage = 0x280;
    return true;
  case bifn::TexelFetchRect:
  case bifn::TexelFetchBuffer:
  case bifn::TexelFetchMultisample:
    Flags = texop::TexelFetch;
    Usage = 0x200;
    return true;
  case bifn::TextureGather:
  case bifn::TextureGatherOffset:
  case bifn::TextureGatherOffsets:
    Flags = texop::Gather;
    return true;
  case bifn::TextureLookup:
  case bifn::TextureLod:
  case bifn::TextureGrad:
  case bifn::TextureRect:
  case bifn::TextureExternal:
  case bifn::TextureOffset:
  case bifn::TextureLodOffset:
  case bifn::TextureGradOffset:
  case bifn::TextureCompare:
    return true;
  default:
    return false;
  }
}

// Whether an offset operand is known when the shader is compiled: a
// constant, or read from a constant array.
bool isConstantOperand(Value *V) {
  if (isa<Constant>(V))
    return true;
  auto *Load = dyn_cast<LoadInst>(V);
  auto *Global =
      Load ? dyn_cast<GlobalVariable>(getUnderlyingObject(Load->getPointerOperand())) : nullptr;
  return Global && Global->isConstant();
}

// Whether a lookup may take an offset that is not constant.
bool allowsDynamicOffset(AST_Translator &T, uint32_t Number) {
  switch (Number) {
  case bifn::TextureOffset:
  case bifn::TextureProjOffset:
  case bifn::TextureLodOffset:
  case bifn::TextureGradOffset:
  case bifn::TextureProjGradOffset:
  case bifn::TextureGatherOffsets:
    return false;
  case bifn::TextureGatherOffset: {
    GLSLCompilerState *S = T.state;
    if (!S)
      return false;
    uint32_t Api = S->owner ? S->owner->languageProfile : 0;
    uint32_t Deprecation = S->owner ? S->owner->deprecationVersion : 0;
    return isFeatureAvailable(Api, S->languageVersion, Deprecation, GLSLFeature::GatherOffsets) ||
           CheckAndMarkExtension(EXT_EXT_gpu_shader5, S->enabledExtensions, S->usedExtensions) ||
           CheckAndMarkExtension(EXT_OES_gpu_shader5, S->enabledExtensions, S->usedExtensions);
  }
  default:
    return true;
  }
}

// The coordinate as the canonical call takes it.
Value *canonicalCoordinate(AST_Translator &T, Value *Coordinate, uint32_t Flags) {
  IRBuilderBase &B = T.builder;
  if (Flags & texop::Projective) {
    // The divisor goes to the fourth component: (x, y, undef, q).
    auto *Vector = dyn_cast<FixedVectorType>(Coordinate->getType());
    unsigned N = Vector ? Vector->getNumElements() : 1;
    if (Vector && N < 4) {
      SmallVector<int, 4> Mask(4, -1);
      for (unsigned I = 0; I + 1 < N; ++I)
        Mask[I] = int(I);
      Mask[3] = int(N - 1);
      Coordinate = B.CreateShuffleVector(Coordinate, UndefValue::get(Vector), Mask);
    }
  }
  Type *Element = Coordinate->getType()->getScalarType();
  Type *Target = nullptr;
  if (Flags & texop::TexelFetch) {
    if (!Element->isIntegerTy()) {
      Target = B.getInt32Ty();
      if (auto *Vector = dyn_cast<FixedVectorType>(Coordinate->getType()))
        Target = FixedVectorType::get(Target, Vector->getNumElements());
      return B.CreateFPToSI(Coordinate, Target);
    }
    return Coordinate;
  }
  if (!Element->isIntegerTy() || (Flags & (texop::BufferSampler | texop::Multisample)))
    return Coordinate;
  Target = B.getFloatTy();
  if (auto *Vector = dyn_cast<FixedVectorType>(Coordinate->getType()))
    Target = FixedVectorType::get(Target, Vector->getNumElements());
  return Flags & texop::IntegerCoordinate ? B.CreateSIToFP(Coordinate, Target)
                                          : B.CreateUIToFP(Coordinate, Target);
}

// The operands (declaration order, sampler first) in the canonical order;
// false when they do not match the flags.
bool reorderOperands(AST_Translator &T, uint32_t Flags, ArrayRef<Value *> Declared,
                     SmallVectorImpl<Value *> &Ordered) {
  bool ImplicitLod = (Flags & texop::TexelFetch) && !(Flags & (texop::Lod | texop::Bias));
  unsigned Length = countPopulation(Flags & OperandBits) + ((Flags & texop::Gradients) ? 1 : 0) +
                    (ImplicitLod ? 1 : 0);
  unsigned Next = (Flags & texop::Gradients) ? 4 : 2;
  unsigned OffsetSlot = (Flags & (texop::Offset | texop::Offsets)) ? Next++ : 0;
  unsigned ClampSlot = (Flags & texop::LodClamp) ? Next++ : 0;
  unsigned ReferenceSlot = (Flags & (texop::DepthReference | texop::GatherComponent)) ? Next++ : 0;
  unsigned Last = Next - 1;
  Ordered.assign(Length, nullptr);
  bool Ok = true;
  auto Place = [&](unsigned Slot, Value *V) {
    if (Slot >= Length || Ordered[Slot] || !V)
      Ok = false;
    else
      Ordered[Slot] = V;
  };
  size_t K = 0;
  auto Take = [&]() { return K < Declared.size() ? Declared[K++] : nullptr; };
  for (uint32_t Bit = 1; Bit <= texop::TexelFetch; Bit <<= 1) {
    if (!(Flags & Bit))
      continue;
    switch (Bit) {
    case texop::Sampler:
    case texop::Image:
      Place(0, Take());
      break;
    case texop::Coordinate: {
      Value *Coordinate = Take();
      Place(1, Coordinate ? canonicalCoordinate(T, Coordinate, Flags) : nullptr);
      break;
    }
    case texop::Gradients:
      Place(2, Take());
      Place(3, Take());
      break;
    case texop::Offset:
    case texop::Offsets:
      Place(OffsetSlot, Take());
      break;
    case texop::LodClamp:
      Place(ClampSlot, Take());
      break;
    case texop::DepthReference:
    case texop::GatherComponent:
      Place(ReferenceSlot, Take());
      break;
    case texop::Lod:
    case texop::Bias:
      Place(Last + 1, Take());
      break;
    case texop::SampleIndex:
      Place(Last + 2, Take());
      break;
    case texop::Data:
      Place(2, Take());
      break;
    case texop::SparseTexel:
      Place(Length - 1, Take());
      break;
    default:
      break; // facts about the operands, not operands
    }
  }
  if (ImplicitLod)
    Place(Last + 1, T.builder.getInt32(0));
  return Ok && K == Declared.size() && !llvm::is_contained(Ordered, nullptr);
}

} // namespace

Value *translateTextureCall(AST_Translator &T, uint32_t Precision, const FunctionRecord &Callee,
                            ParseTreeNode *Node) {
  uint32_t Number = Callee.builtinNumber;
  ShaderModuleFlags &Facts = *T.moduleFlags;
  if (Number == bifn::TextureSize || Number == bifn::ImageSize)
    Facts.factFlags |= SizeQueryFact;
  AttrBuilder Attributes(*T.context);
  getBuiltinAttributes(Number, Attributes);
  noteBuiltinCall(Facts, Number);
  Facts.factFlags |= TextureCallFact;

  uint32_t Flags = 0, Usage = 0;
  bool Lookup = lookupForm(Number, Flags, Usage);
  bool ImageCall = inNumberRange(Number, bifn::ImageLoad, bifn::ImageAtomicCompSwap);
  std::string Name = Callee.name ? Callee.name : "";
  std::string Base;
  if (Lookup) {
    Base = normaliseTextureName(Name);
    for (uint32_t I = 0; I < Callee.parameterCount && Callee.parameterIds && Callee.parameterTypes;
         ++I) {
      const char *ParameterName = SymTabGetSymbolName(T.symbolTable, Callee.parameterIds[I]);
      uint32_t Flag = ParameterName ? textureOperandFlag(ParameterName) : 0;
      uint32_t Type = Callee.parameterTypes[I].typeSpecifier;
      Flags |= Flag;
      if (Flag == texop::Sampler && isMultisampleSampler(Type))
        Flags |= texop::Multisample;
      if (Flag == texop::Coordinate && isSignedIntType(Type))
        Flags |= texop::IntegerCoordinate;
    }
  } else {
    Base = Number == bifn::ImageSize     ? std::string("textureSize")
           : Number == bifn::TextureSize ? normaliseTextureSizeName(Name)
                                         : Name;
  }

  // The sampler or image comes first.
  ParseTreeNode *First = Node->childCount ? Node->children[0] : nullptr;
  QualifiedType *FirstType = First ? T.getSymbolType(First->symbolId) : nullptr;
  Value *Object = FirstType ? T.translateRValue(First, false) : nullptr;
  if (!Object || T.hasError) {
    if (!T.hasError)
      T.failWithInternalError();
    return nullptr;
  }
  uint32_t ObjectType = FirstType->typeSpecifier;
  if (isShadowSampler(ObjectType))
    Facts.factFlags |= ShadowSamplerFact;
  if (isBufferSampler(ObjectType))
    Flags |= texop::BufferSampler;
  bool IsImage = IsImageType(ObjectType);
  if (IsImage && Number != bifn::ImageLoad) {
    // The driver may override the image's format at run time: the query
    // takes the whole value, whose index names the image.
    CallInst *Format = emitIntrinsicCall(T.builder, *T.module, vem::GetImageFormat,
                                         T.builder.getInt32Ty(), &Object, 1, "", true);
    if (!Format) {
      T.failWithInternalError();
      return nullptr;
    }
    Object = T.builder.CreateInsertValue(Object, Format, {0, 1});
    if (Number != bifn::ImageSize) {
      if (FirstType->memoryQualifiers & CoherentMemory)
        Base += "Coherent";
      if (FirstType->memoryQualifiers & VolatileMemory)
        Base += "Volatile";
    }
  }
  T.samplerUseFlags[Object] |= Usage;
  if (IsImage && !(FirstType->memoryQualifiers & MQB_Readonly))
    Facts.factFlags |= WritableImageFact;

  BuiltinCallArguments Arguments;
  Arguments.values.push_back(Object);
  if (!evaluateCallArguments(T, Callee, Node, 1, Arguments))
    return nullptr;
  SmallVector<Value *, 8> Operands(Arguments.values.begin(), Arguments.values.end());

  if (Number == bifn::ImageStore)
    Operands.push_back(T.builder.getInt32(1));
  if (ImageCall && Number != bifn::ImageSize && Operands.size() > 1) {
    Attributes.addAttribute(Attribute::AlwaysInline);
    Operands[1] = T.adjustImageCoordinate(Object, Operands[1], true);
  } else if (Lookup && Operands.size() > 1) {
    Attributes.addAttribute(Attribute::AlwaysInline);
    Operands[1] = T.adjustImageCoordinate(Object, Operands[1], false);
  }
  if (!Operands.back() || (Operands.size() > 1 && !Operands[1]) || T.hasError)
    return nullptr;

  if (Lookup && Flags) {
    if (allowsDynamicOffset(T, Number)) {
      Flags |= texop::DynamicOffset;
    } else {
      for (uint32_t I = 0; I < Callee.parameterCount && I < Operands.size(); ++I) {
        const char *ParameterName = SymTabGetSymbolName(T.symbolTable, Callee.parameterIds[I]);
        uint32_t Flag = ParameterName ? textureOperandFlag(ParameterName) : 0;
        if ((Flag == texop::Offset || Flag == texop::Offsets) && !isConstantOperand(Operands[I])) {
          // The shader's own error: said where it is, and the compile
          // fails without an internal error of its own.
          InfoLogAddErrorAt(T.state ? T.state->infoLog : nullptr, Node->token,
                            "'%s' : the offset argument must be a constant expression\n",
                            Name.c_str());
          T.hasError = 1;
        }
      }
    }
    SmallVector<Value *, 8> Ordered;
    if (!reorderOperands(T, Flags, Operands, Ordered)) {
      T.failWithInternalError();
      return nullptr;
    }
    Operands.assign(Ordered.begin(), Ordered.end());
  }

  std::string Codes;
  raw_string_ostream CodeStream(Codes);
  for (uint32_t I = 0; I < Operands.size(); ++I) {
    bool Signed = I > 0 && I < Callee.parameterCount && Callee.parameterTypes &&
                  isSignedIntType(Callee.parameterTypes[I].typeSpecifier);
    mangleBuiltinParam(CodeStream, BuiltinParam{Operands[I]->getType(), Signed});
  }
  CodeStream.flush();
  bool LowPrecisionForm = Precision != GP_High && (Lookup || ImageCall);
  std::string Mangled = "_Z" + std::to_string(Base.size() + (LowPrecisionForm ? 2 : 0)) +
                        (LowPrecisionForm ? "l:" : "") + Base + Codes;

  Type *Result = builtinReturnType(T, Callee);
  if (!Result)
    return nullptr;
  SmallVector<Type *, 8> Parameters;
  for (Value *V : Operands)
    Parameters.push_back(V->getType());
  FunctionType *FT = FunctionType::get(Result, Parameters, false);
  Function *F = Lookup ? nullptr : T.module->getFunction(Mangled);
  if (!F) {
    F = Function::Create(FT, GlobalValue::ExternalLinkage,
                         T.module->getDataLayout().getProgramAddressSpace(), Mangled, T.module);
    F->setAttributes(AttributeList::get(*T.context, AttributeList::FunctionIndex, Attributes));
  } else if (F->getFunctionType() != FT) {
    T.failWithInternalError();
    return nullptr;
  }
  // The call takes its own precision, not the last argument's: a highp
  // lookup with mediump coordinates is not relaxed.
  T.setPrecision(Precision);
  CallInst *Call = T.builder.CreateCall(FT, F, Operands);
  T.writeBackOutArguments(Node, Arguments.copies);
  return T.hasError ? nullptr : Call;
}

} // namespace pxc
