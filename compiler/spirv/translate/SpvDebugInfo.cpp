//===- SpvDebugInfo.cpp - Debug types and subprograms ---------------------===//
//
// With source text in the module, functions get subprograms and their
// parameters debug variables; types get debug types, a struct through a
// forward declaration first so that members may refer back to it.
//
//===----------------------------------------------------------------------===//
#include "spirv/translate/SpvToLlvmTranslator.h"

#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"

#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/IR/DIBuilder.h"
#include "llvm/IR/Function.h"

using namespace llvm;

namespace pxc {

namespace {

// Builds debug metadata on demand for SPIR-V types and functions. getDebugType walks a type
// recursively, and getOrCreateSubprogram calls it for the function's signature. Both keep their
// results in DebugNodes, keyed by the SPIR-V object, so a second request returns the same node,
// and both return null when there is no DIB. CompileUnit and DebugFile must be set up before the
// first struct or function is described.
const char *getIntegerDebugName(uint32_t Width, bool Signed) {
  switch (Width) {
  case 8:
    return Signed ? "int8_t" : "uint8_t";
  case 16:
    return Signed ? "int16_t" : "uint16_t";
  case 32:
    return Signed ? "int" : "unsigned";
  // Remaining widths share the 64-bit name, while the basic type made from it still records the
  // real width.
  default:
    return Signed ? "int64_t" : "uint64_t";
  }
}

uint32_t getSourceLine(const SpvObject &Object) {
  return Object.getSourceLocation().File ? Object.getSourceLocation().Line : 0;
}

} // namespace

DIType *SpvToLlvmTranslator::getDebugType(SpvType *T) {
  if (!DIB || !T)
    return nullptr;
  // A struct whose members are still being visited is found here as its forward declaration, which
  // is what ends the recursion on self-referring types.
  if (auto It = DebugNodes.find(T); It != DebugNodes.end())
    return cast_or_null<DIType>(It->second);
  DIType *Result = nullptr;
  switch (T->getKind()) {
  case SpvObjectKind::TypeVoid:
    Result = DIB->createUnspecifiedType("void");
    break;
  case SpvObjectKind::TypeBool:
    Result = DIB->createBasicType("bool", 1, dwarf::DW_ATE_boolean);
    break;
  case SpvObjectKind::TypeInt: {
    auto *Int = static_cast<SpvTypeInt *>(T);
    Result =
        DIB->createBasicType(getIntegerDebugName(Int->getWidth(), Int->isSigned()), Int->getWidth(),
                             Int->isSigned() ? dwarf::DW_ATE_signed : dwarf::DW_ATE_unsigned);
    break;
  }
  case SpvObjectKind::TypeFloat: {
    const uint32_t Width = static_cast<SpvTypeFloat *>(T)->getValue();
    Result = DIB->createBasicType(Width == 16   ? "half"
                                  : Width == 64 ? "double"
                                                : "float",
                                  Width, dwarf::DW_ATE_float);
    break;
  }
  case SpvObjectKind::TypeVector:
  case SpvObjectKind::TypeMatrix: {
    DIType *Element = getDebugType(T->getSubType(0));
    Metadata *Range = DIB->getOrCreateSubrange(0, T->getElementCount());
    // DIBuilder takes sizes in bits. Widening before the multiplication keeps a size of 512 MiB or
    // more from wrapping at 32 bits.
    const uint64_t Size = uint64_t(T->getSizeInBytes()) * 8;
    const uint32_t Alignment = T->getAlignment() * 8;
    Result = T->getKind() == SpvObjectKind::TypeVector
                 ? DIB->createVectorType(Size, Alignment, Element, DIB->getOrCreateArray(Range))
                 : DIB->createArrayType(Size, Alignment, Element, DIB->getOrCreateArray(Range));
    break;
  }
  case SpvObjectKind::TypeArray: {
    DIType *Element = getDebugType(T->getSubType(0));
    const bool Opaque = T->isOpaqueOrArrayOfOpaque();
    // An array without a length is runtime-sized. Its subrange gets count -1, LLVM's marker for an
    // unknown bound, and its size is 0; the alignment is kept unless the elements are opaque.
    const bool Runtime = !static_cast<SpvTypeArray *>(T)->getLength();
    Metadata *Range =
        DIB->getOrCreateSubrange(0, Runtime ? int64_t(-1) : int64_t(T->getElementCount()));
    Result = DIB->createArrayType(Opaque || Runtime ? 0 : uint64_t(T->getSizeInBytes()) * 8,
                                  Opaque ? 0 : T->getAlignment() * 8, Element,
                                  DIB->getOrCreateArray(Range));
    break;
  }
  case SpvObjectKind::TypeStruct: {
    auto *Struct = static_cast<SpvTypeStruct *>(T);
    const uint32_t Line = getSourceLine(*Struct);
    DICompositeType *Forward = DIB->createReplaceableCompositeType(
        dwarf::DW_TAG_structure_type, Struct->getName(), CompileUnit, DebugFile, Line);
    // Must be stored before the member loop. A member that points back to this struct would
    // otherwise start the same walk again without end. Other kinds are stored only once finished,
    // so a cycle of types has to pass through a struct.
    DebugNodes[T] = Forward;
    std::vector<Metadata *> Members;
    const std::vector<std::string> &Names = Struct->getMemberNames();
    for (uint32_t K = 0; K < Struct->getMemberCount(); ++K) {
      SpvType *Member = Struct->getSubType(K);
      const bool Opaque = Member && Member->isOpaqueOrArrayOfOpaque();
      // Offsets and sizes go from bytes to bits, so a member at byte 16 is recorded at bit 128.
      // Opaque members get zeros, and a member beyond the end of the name list gets an empty name.
      Members.push_back(DIB->createMemberType(Forward, K < Names.size() ? Names[K] : std::string(),
                                              DebugFile, Line,
                                              Opaque ? 0 : uint64_t(Struct->getMemberSize(K)) * 8,
                                              Opaque ? 0 : Struct->getMemberAlignment(K) * 8,
                                              Opaque ? 0 : uint64_t(Struct->getMemberOffset(K)) * 8,
                                              DINode::FlagZero, getDebugType(Member)));
    }
    DICompositeType *Complete = DIB->createStructType(
        CompileUnit, Struct->getName(), DebugFile, Line, uint64_t(Struct->getSizeInBytes()) * 8,
        Struct->getAlignment() * 8, DINode::FlagZero, nullptr, DIB->getOrCreateArray(Members));
    // Points the members and pointers that used the forward declaration to the complete type.
    // TempDIType takes ownership of the temporary node and deletes it, so Forward must not be used
    // after this.
    Result = DIB->replaceTemporary(TempDIType(Forward), Complete);
    break;
  }
  case SpvObjectKind::TypeSampler:
    Result = DIB->createUnspecifiedType("sampler");
    break;
  case SpvObjectKind::TypeImage:
    Result = DIB->createUnspecifiedType("image");
    break;
  case SpvObjectKind::TypeSampledImage:
    Result = DIB->createUnspecifiedType("sampledimage");
    break;
  case SpvObjectKind::TypePointer: {
    auto *Pointer = static_cast<SpvTypePointer *>(T);
    const uint32_t AddressSpace = getAddressSpace(Pointer->getStorageClass());
    // The one width serves as both size and alignment of the pointer.
    const uint32_t Bits = AddressSpace == 31 || AddressSpace == 32 ? 32 : 64;
    Result = DIB->createPointerType(getDebugType(Pointer->getSubType(0)), Bits, Bits, AddressSpace);
    break;
  }
  case SpvObjectKind::TypeFunction: {
    // LLVM reads element 0 of a subroutine type as the return type and the rest as parameters, so
    // the order of the subtypes has to be kept.
    std::vector<Metadata *> Types;
    for (uint32_t I = 0; I < T->getSubTypeCount(); ++I)
      Types.push_back(getDebugType(T->getSubType(I)));
    Result = DIB->createSubroutineType(DIB->getOrCreateTypeArray(Types));
    break;
  }
  default:
    Result = DIB->createUnspecifiedType(T->getName());
    break;
  }
  // For a struct this replaces the forward declaration entered earlier, which has been deleted by
  // now.
  DebugNodes[T] = Result;
  return Result;
}

DISubprogram *SpvToLlvmTranslator::getOrCreateSubprogram(SpvFunction *F) {
  if (!DIB)
    return nullptr;
  if (auto It = DebugNodes.find(F); It != DebugNodes.end())
    return cast_or_null<DISubprogram>(It->second);
  // The LLVM function should be in Values before the first call for F. Without it the subprogram
  // gets an empty linkage name and is attached to nothing, and because the result is cached, a
  // later call does not make up for that.
  auto *Function = cast_or_null<llvm::Function>(Values[F]);
  auto *Type = dyn_cast_or_null<DISubroutineType>(getDebugType(spvDynCast<SpvType>(F->getType())));
  DISubprogram::DISPFlags Flags = DISubprogram::SPFlagZero;
  // A function without blocks is only declared here, so its subprogram is left as a declaration.
  if (!F->getBlocks().empty())
    Flags |= DISubprogram::SPFlagDefinition;
  // Private linkage means that the symbol cannot be seen from other units, and the debug entry
  // says the same.
  if (Function && Function->hasPrivateLinkage())
    Flags |= DISubprogram::SPFlagLocalToUnit;
  DISubprogram *Subprogram =
      DIB->createFunction(CompileUnit, F->getName(), Function ? Function->getName() : "", DebugFile,
                          getSourceLine(*F), Type, 0, DINode::FlagZero, Flags);
  if (Function)
    Function->setSubprogram(Subprogram);
  DebugNodes[F] = Subprogram;
  return Subprogram;
}

} // namespace pxc
