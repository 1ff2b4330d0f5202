//===- BuiltinVariableTables.h - Built-in variables of GLSL IR generation -===//
//
// The GLSL code generator creates variables for built-ins that no shader
// declares (driver uniforms, stage registers, emulation state) and reads some
// built-ins through "VEM::" intrinsics instead of variables. These tables say
// how, keyed by the front end's built-in variable number:
//
//   BuiltinVariableNames       number -> name
//   BuiltinVariableAttributes  (number, shader type) -> declaration facts
//   StageBuiltinInputMaps      per shader type: number -> intrinsic to read it
//   BuiltinVariableIds         "gl_" name -> number, for names that have none
//
// Each is built from constant rows on first use (the library builds them all
// when it loads) and never changes afterwards, so it is read without locks.
// Lookups never insert: an absent key has no entry.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace pxc {

// The shader-type numbers these tables are keyed by. They differ from the
// API analysis' ShaderStage (which counts from 1 and puts compute third), so
// they have a type of their own.
enum class GLSLShaderType : int32_t {
  Any = -1, // a declaration that holds in every stage
  Vertex = 0,
  Fragment = 1,
  Compute = 2,
  Geometry = 3,
  TessControl = 4,
  TessEvaluation = 5,
};
constexpr unsigned NumGLSLShaderTypes = 6;

//===----------------------------------------------------------------------===//
// Names
//===----------------------------------------------------------------------===//

// Built from rows in which a repeated number keeps its first name (so 131 is
// "gl_BoundingBox" and both 112 and 128 are "gl_InvocationID").
using BuiltinVariableNameMap = std::map<int32_t, const char *>;

const BuiltinVariableNameMap &getBuiltinVariableNames();

// The name of built-in Number, or null when the table has none.
const char *lookupBuiltinVariableName(int32_t Number);

//===----------------------------------------------------------------------===//
// Declarations
//===----------------------------------------------------------------------===//

// How the code generator declares a compiler built-in variable.
struct BuiltinDeclaration {
  // 0 not an array, -1 the size the caller asks for, otherwise the size.
  int32_t arraySize;
  uint32_t typeSpecifier;    // GLSL type number (9 vec4, 10 int, ...)
  uint32_t storageQualifier; // GLSL storage qualifier number (7 uniform, ...)
  uint32_t precision;        // 0 none, 1 lowp, 3 highp
};

using BuiltinDeclarationKey = std::pair<int32_t, GLSLShaderType>;
// Ordered by number, then shader type (Any first).
using BuiltinDeclarationMap = std::map<BuiltinDeclarationKey, BuiltinDeclaration>;

const BuiltinDeclarationMap &getBuiltinVariableAttributes();

// The row for exactly (Number, Type), or null; Type may be Any.
const BuiltinDeclaration *lookupBuiltinDeclaration(int32_t Number, GLSLShaderType Type);

//===----------------------------------------------------------------------===//
// Stage inputs read through intrinsics
//===----------------------------------------------------------------------===//

// No intrinsic reads the built-in in this stage.
constexpr uint32_t NoBuiltinIntrinsic = 80;

struct BuiltinIntrinsicEntry {
  // The "VEM::" intrinsic whose call yields the built-in's value, or
  // NoBuiltinIntrinsic.
  uint32_t intrinsicId;
  // 1: the built-in exists only as a private copy inside the function being
  // generated, loaded from the intrinsic; 0: it may be an ordinary variable.
  uint8_t privateCopy;
};

using StageBuiltinIntrinsics = std::map<uint32_t, BuiltinIntrinsicEntry>;
// Shader type -> its table; Any has none.
using StageBuiltinInputSelector = std::map<GLSLShaderType, const StageBuiltinIntrinsics *>;

const StageBuiltinInputSelector &getStageBuiltinInputMaps();

// The table of one shader type, or null for Any and numbers out of range.
const StageBuiltinIntrinsics *getStageBuiltinIntrinsics(GLSLShaderType Type);

//===----------------------------------------------------------------------===//
// Numbers of "gl_" names
//===----------------------------------------------------------------------===//

using BuiltinVariableIdMap = std::map<std::string, uint32_t, std::less<>>;

const BuiltinVariableIdMap &getBuiltinVariableIds();

// The number of Name ("gl_Layer" -> 123), or none when the table has none.
std::optional<uint32_t> lookupBuiltinVariableId(llvm::StringRef Name);

} // namespace pxc
