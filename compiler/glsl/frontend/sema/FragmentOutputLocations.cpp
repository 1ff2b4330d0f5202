//===- FragmentOutputLocations.cpp - Fragment outputs without locations ---===//
//
// GLSL ES 3.00 section 4.3.8.2: with more than one fragment output, every
// one of them must have a location. The rule is the shader's own, so a
// shader compiled alone is refused. Desktop GLSL has no such rule: the
// application binds outputs without a location, or the program's link
// assigns them.
//
// The code gives outputs without a location the lowest free locations
// around the declared ones (AttributeLocations.h); one that ends past the
// draw buffers is refused as a declared one there is.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/AttributeLocations.h"
#include "glsl/frontend/sema/ContextQueries.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

#include <algorithm>
#include <vector>

namespace pxc {

struct FragmentOutputNote {
  FragmentOutputNote *next;
  AttributeShape shape;
  const ScannerToken *token; // the declaration's
};

void NoteFragmentOutput(ParseContext *Context, const ScannerToken *Token,
                        const QualifiedType &Type) {
  uint32_t Storage = Type.storageQualifier;
  if (Storage != GSQ_FragmentOut && Storage != GSQ_FragmentInOut)
    return;
  ++Context->fragmentOutputCount;
  if (auto *Note = static_cast<FragmentOutputNote *>(
          AllocParserRecord(Context, sizeof(FragmentOutputNote)))) {
    *Note = {Context->fragmentOutputNotes, AttributeShapeOf(Context->programTable, Type), Token};
    Context->fragmentOutputNotes = Note;
  }
  if (LayoutEntryValue(Type, LQ_Location, -1) < 0)
    Context->fragmentOutputUnlocated = 1;
  if (Context->fragmentOutputCount < 2 || !Context->fragmentOutputUnlocated ||
      Context->fragmentOutputsReported || ContextApi(Context) != GLA_ES ||
      !ContextFeatureAvailable(Context, GLSLFeature::ExplicitAttribLocation))
    return;
  Context->fragmentOutputsReported = 1;
  InfoLogAddDiagAt(Context->log, Token, DiagId::FragmentOutputLocationsMissing);
}

bool RefuseFragmentOutputsPastDrawBuffers(ParseContext *Context) {
  const int32_t Limit =
      Context->compilerData ? Context->compilerData->builtInLimits[GLSL_LIMIT_MAX_DRAW_BUFFERS] : 0;
  // Located outputs past the limit are refused where they are declared.
  if (!Context->fragmentOutputNotes || !Context->fragmentOutputUnlocated || Limit <= 0)
    return true;
  std::vector<const FragmentOutputNote *> Outputs;
  for (const FragmentOutputNote *N = Context->fragmentOutputNotes; N; N = N->next)
    Outputs.push_back(N);
  // The notes are chained newest first; the locations go in declaration order.
  std::reverse(Outputs.begin(), Outputs.end());
  std::vector<AttributeShape> Shapes;
  for (const FragmentOutputNote *N : Outputs)
    Shapes.push_back(N->shape);
  const std::vector<uint32_t> Locations = AssignAttributeLocations(Shapes);
  bool Ok = true;
  for (size_t I = 0; I < Outputs.size(); ++I) {
    const AttributeShape &Shape = Shapes[I];
    if (Shape.declared >= 0 || uint64_t(Locations[I]) + Shape.locations <= uint64_t(Limit))
      continue;
    const ScannerToken *Token = Outputs[I]->token;
    InfoLogAddDiagAt(Context->log, Token, DiagId::FragmentOutputPastDrawBuffers,
                     Token && Token->text ? Token->text : "", int(Locations[I]),
                     int(Shape.locations), int(Limit));
    Ok = false;
  }
  return Ok;
}

} // namespace pxc
