//===- ConstantArguments.cpp - Built-in arguments that must be constant ---===//
//
// Some built-in arguments choose what the hardware does rather than carry
// data, so the language asks for constant expressions there: the texel
// offsets of the texture lookups, the component a gather returns, and the
// vertex stream of the stream functions.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/sema/CallChecks.h"

#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/UseMarking.h"
#include "glsl/frontend/sema/VariableSupport.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"

#include <cstring>
#include <iterator>

namespace pxc {

namespace {

constexpr uint32_t kEmitStreamVertex = 159, kEndStreamPrimitive = 160;

// The lookups whose offset is their last integer parameter.
constexpr const char *kOffsetLookups[] = {
    "textureOffset",    "textureProjOffset", "textureLodOffset",      "textureProjLodOffset",
    "texelFetchOffset", "textureGradOffset", "textureProjGradOffset",
};

// The gathers, whose last parameter, when an int, names the component
// (textureGatherOffsets, which takes its offsets too, apart).
constexpr const char *kGathers[] = {"textureGather", "textureGatherOffset"};

bool named(const char *Name, const char *const *Names, size_t Count) {
  for (size_t I = 0; I < Count; ++I)
    if (!std::strcmp(Name, Names[I]))
      return true;
  return false;
}

bool integerParameter(const QualifiedType &T) {
  uint32_t Base = TypeInfo(T.typeSpecifier).baseType;
  return Base == GTS_Int || Base == GTS_Uint;
}

// What argument Index of the built-in stands for, when it must be
// constant; null otherwise.
const char *constantRole(const FunctionRecord *Function, const ConstantArgumentRoles &Roles,
                         uint32_t Index) {
  if (Roles.family == ConstantArgumentRoles::Stream)
    return Index == 0 ? "stream" : nullptr;
  const uint32_t Count = Function->parameterCount;
  if (Roles.family == ConstantArgumentRoles::None || Index >= Count)
    return nullptr;
  if (Roles.family == ConstantArgumentRoles::OffsetLookup)
    return Index == Roles.offsetIndex ? "offset" : nullptr;
  // textureGatherOffset's single offset may vary; the four of
  // textureGatherOffsets may not.
  const QualifiedType &T = Function->parameterTypes[Index];
  if (Roles.family == ConstantArgumentRoles::GatherOffsets && T.arrayDimensionCount)
    return "offsets";
  if (Index >= 2 && Index + 1 == Count && T.typeSpecifier == GTS_Int && !T.arrayDimensionCount)
    return "component";
  return nullptr;
}

} // namespace

ConstantArgumentRoles ConstantArgumentRolesOf(const FunctionRecord *Function) {
  ConstantArgumentRoles Roles;
  const uint32_t Number = Function->builtinNumber;
  const char *Name = Function->name;
  const QualifiedType *Types = Function->parameterTypes;
  const uint32_t Count = Function->parameterCount;
  if (Number == kEmitStreamVertex || Number == kEndStreamPrimitive) {
    Roles.family = ConstantArgumentRoles::Stream;
    return Roles;
  }
  if (!Name || !Types)
    return Roles;
  if (named(Name, kOffsetLookups, std::size(kOffsetLookups))) {
    Roles.family = ConstantArgumentRoles::OffsetLookup;
    Roles.offsetIndex = Count;
    for (uint32_t I = 0; I < Count; ++I)
      if (integerParameter(Types[I]))
        Roles.offsetIndex = I;
  } else if (!std::strcmp(Name, "textureGatherOffsets")) {
    Roles.family = ConstantArgumentRoles::GatherOffsets;
  } else if (named(Name, kGathers, std::size(kGathers))) {
    Roles.family = ConstantArgumentRoles::Gather;
  }
  return Roles;
}

bool CheckConstantBuiltInArgument(ParseContext *Context, ParseTreeNode *Call,
                                  const FunctionRecord *Function,
                                  const ConstantArgumentRoles &Roles, uint32_t Index,
                                  const ParseTreeNode *Argument, bool Constant) {
  const char *Role = constantRole(Function, Roles, Index);
  if (!Role)
    return true;
  const char *Name = Function->name ? Function->name : "";
  if (!Constant) {
    InfoLogAddErrorAtNode(Context->log, Call, DiagId::BuiltInArgumentNotConstant, Name, Role);
    return false;
  }
  int32_t Stream = 0;
  if (std::strcmp(Role, "stream") || !Context->compilerData ||
      !GetConstantIntValue(Context, Argument, &Stream))
    return true;
  // A driver that gives no stream count bounds nothing.
  int32_t Streams = int32_t(Context->compilerData->driverWords[GLSL_DRIVER_MAX_VERTEX_STREAMS]);
  if (Stream >= 0 && (Stream < Streams || Streams <= 0))
    return true;
  InfoLogAddErrorAtNode(Context->log, Call, DiagId::StreamArgumentOutOfRange, Name, Streams);
  return false;
}

} // namespace pxc
