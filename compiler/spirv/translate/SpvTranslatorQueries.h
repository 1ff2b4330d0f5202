//===- SpvTranslatorQueries.h - Model questions the translator asks -*- C++ -*-===//
//
// Small questions about SPIR-V objects that only the translation to LLVM IR
// asks.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace pxc {

class SpvObject;
class SpvType;
class SpvVariable;

struct SpvSerialLess {
  bool operator()(const SpvVariable *A, const SpvVariable *B) const;
};

// LinkageAttributes with linkage type Export.
bool isSpvExported(const SpvObject &Object);
// Whether an integer in Type (through vectors, matrices and arrays) is signed.
bool hasSignedIntegerElement(const SpvType *Type);
// The Alignment literal, else the AlignmentId constant's value.
std::optional<uint32_t> getSpvAlignmentDecoration(const SpvObject &Object);
// The largest power of two that divides Value (1 for 0): what LLVM accepts
// as an alignment, for odd or bounded-pointer alignments.
uint32_t getPowerOfTwoAlignment(uint32_t Value);
// A module-level Output that the next stage of the pipeline reads (or that
// leaves the last stage), or a built-in one that the rasteriser reads
// before the fragment stage.
bool isActiveInterfaceOutput(const SpvVariable &Variable);

// Adds to Roots the UniformConstant or TileImageEXT variables an image,
// sampler or pointer value derives from, following stores into other
// variables, call arguments into parameters, and the operands of the
// instructions that pass handles on. False, with Roots partly filled, when
// some producer is none of those.
bool collectRootVariables(SpvObject *Value, std::set<SpvVariable *, SpvSerialLess> &Roots);

// The name of a module-level variable's named metadata, which LLVM prints
// and the later passes look up by the variable's own name: Name, or Name
// behind an underscore when it begins with a non-ASCII byte (LLVM's
// printer cannot show that) or is, or looks like, a name of the
// compiler's own module metadata, which no user's name may reach.
std::string getVariableMetadataName(llvm::StringRef Name);

} // namespace pxc
