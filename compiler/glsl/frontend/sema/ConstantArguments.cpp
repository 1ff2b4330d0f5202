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
#include "glsl/frontend/sema/ContextQueries.h"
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

// Whether textureGatherOffset's offset may vary: GLSL 4.00 and ES 3.20
// make it so, as the gpu_shader5 extensions do before them.
bool gatherOffsetMayVary(ParseContext *Context) {
  return ContextFeatureAvailable(Context, GLSLFeature::GatherOffsets) ||
         ContextExtension(Context, EXT_ARB_gpu_shader5) ||
         ContextExtension(Context, EXT_EXT_gpu_shader5) ||
         ContextExtension(Context, EXT_OES_gpu_shader5);
}

// What argument Index of the built-in stands for, when it must be
// constant; null otherwise.
const char *constantRole(ParseContext *Context, const FunctionRecord *Function,
                         const ConstantArgumentRoles &Roles, uint32_t Index) {
  if (Roles.family == ConstantArgumentRoles::Stream)
    return Index == 0 ? "stream" : nullptr;
  const uint32_t Count = Function->parameterCount;
  if (Roles.family == ConstantArgumentRoles::None || Index >= Count)
    return nullptr;
  if (Roles.family == ConstantArgumentRoles::OffsetLookup)
    return Index == Roles.offsetIndex ? "offset" : nullptr;
  // The four offsets of textureGatherOffsets never vary; the one of
  // textureGatherOffset may where gatherOffsetMayVary says so.
  const QualifiedType &T = Function->parameterTypes[Index];
  if (Roles.family == ConstantArgumentRoles::GatherOffsets && T.arrayDimensionCount)
    return "offsets";
  if (Roles.family == ConstantArgumentRoles::GatherOffset && T.typeSpecifier == ty::IVec2 &&
      !gatherOffsetMayVary(Context))
    return "offset";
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
  } else if (!std::strcmp(Name, "textureGatherOffset")) {
    Roles.family = ConstantArgumentRoles::GatherOffset;
  } else if (!std::strcmp(Name, "textureGather")) {
    Roles.family = ConstantArgumentRoles::Gather;
  }
  return Roles;
}

bool CheckConstantBuiltInArgument(ParseContext *Context, ParseTreeNode *Call,
                                  const FunctionRecord *Function,
                                  const ConstantArgumentRoles &Roles, uint32_t Index,
                                  const ParseTreeNode *Argument, bool Constant) {
  const char *Role = constantRole(Context, Function, Roles, Index);
  if (!Role)
    return true;
  const char *Name = Function->name ? Function->name : "";
  if (!Constant || IsNotConstantExpression(Context, Argument)) {
    InfoLogAddErrorAtNode(Context->log, Call, DiagId::BuiltInArgumentNotConstant, Name, Role);
    return false;
  }
  // The component picks one of the four channels a gather returns.
  int32_t Component = 0;
  if (!std::strcmp(Role, "component") && GetConstantIntValue(Context, Argument, &Component) &&
      (Component < 0 || Component > 3)) {
    InfoLogAddErrorAtNode(Context->log, Call, DiagId::GatherComponentOutOfRange, Name);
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
