//===- GLSLTypeTables.cpp - Exported type description tables --------------===//
//
// The two description tables exported by name, so drivers can read them
// (visibility comes from their declarations in glsl_compiler.h).
//
//===----------------------------------------------------------------------===//
#include "glsl_compiler.h"

extern "C" {

// Defines two constant tables indexed by the front end's enum values, one row of facts per type
// specifier and one description per storage qualifier. The type rows come from expanding GLSL_TYPE
// over GLSLTypeSpecifiers.def, the same list GLSLTypes.h expands into the ty names, so a row's
// position is its type's number.
const GLSLTypeSpecifierInfo asGLSLTypeSpecifierInfoTable[GLSL_TYPE_SPECIFIER_COUNT] = {
#define GLSL_TYPE(id, components, columns, size, rows, base, description, keyword, registerRows,   \
                  registerColumns, takesPrecision)                                                 \
  {components,   columns,         size,           rows,           base, description, keyword,      \
   registerRows, registerColumns, takesPrecision, {0, 0, 0, 0, 0}},
#include "glsl/frontend/support/GLSLTypeSpecifiers.def"
#undef GLSL_TYPE
};

// Strings stand in GLSLStorageQualifier order, so index 7 is GSQ_Uniform; a qualifier inserted in
// the enum needs its string at the same place.
const char *const apszGLSLStorageQualifierFullDescTable[GLSL_STORAGE_QUALIFIER_COUNT] = {
    "invalid",
    "",
    "const",
    "shared",
    "__pixel_localEXT",
    "__pixel_local_inEXT",
    "__pixel_local_outEXT",
    "uniform",
    "buffer",
    "vertex in/attribute",
    "vertex out/varying",
    "fragment in/varying",
    "fragment out",
    "immediate",
    "geometry in",
    "tess ctrl in",
    "tess ctrl out",
    "tess eval in",
    "tess const data",
    "tess eval const",
    "fragment in/out",
    "compute in",
    "subroutine",
    "subroutine uniform",
    "subroutine type",
    "spec temp",
};

} // extern "C"

// 123 is also GTS_SpecifierCount, the limit TypeInfo checks before it indexes this table.
static_assert(sizeof(asGLSLTypeSpecifierInfoTable) / sizeof(asGLSLTypeSpecifierInfoTable[0]) == 123,
              "one row per type specifier");
