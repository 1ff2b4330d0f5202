//===- BuiltinCalls.h - Helpers shared by the built-in call files ---------===//
//
// What the files of the built-in call translation share: the texture and
// image call form, the named call over arguments evaluated already, the
// return type of a built-in and the colour-space conversion codes.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace llvm {
class Type;
class Value;
} // namespace llvm

namespace pxc {

class AST_Translator;
struct BuiltinCallArguments;
struct FunctionRecord;
struct ParseTreeNode;
struct TypedRecord;

// A texture, texel-fetch, gather or image built-in in its canonical form
// (TextureCalls.cpp).
llvm::Value *translateTextureCall(AST_Translator &T, uint32_t Precision,
                                  const FunctionRecord &Callee, ParseTreeNode *Node);

// The named call of a built-in whose arguments are evaluated already (with
// their stack copies); the copies are written back after the call.
llvm::Value *translateNamedBuiltinCallWith(AST_Translator &T, uint32_t Precision,
                                           const TypedRecord &Call, const FunctionRecord &Callee,
                                           ParseTreeNode *Node, BuiltinCallArguments &Arguments);

// The translated return type of a built-in (null on failure, counted).
llvm::Type *builtinReturnType(AST_Translator &T, const FunctionRecord &Callee);

// The coefficient set of GetYuvToRgbCoefficients for rgb_2_yuv or
// yuv_2_rgb (by function number) and a yuvCscStandardEXT value.
uint32_t yuvCoefficientCode(uint32_t Number, uint32_t Standard);

} // namespace pxc
