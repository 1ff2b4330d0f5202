//===- FragmentOutputLocations.cpp - Fragment outputs without locations ---===//
//
// GLSL ES 3.00 section 4.3.8.2: with more than one fragment output, every
// one of them must have a location. The rule is the shader's own, so a
// shader compiled alone is refused. Desktop GLSL has no such rule: the
// application binds outputs without a location, or the program's link
// assigns them.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/sema/ContextQueries.h"
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

namespace pxc {

void NoteFragmentOutput(ParseContext *Context, const ScannerToken *Token,
                        const QualifiedType &Type) {
  uint32_t Storage = Type.storageQualifier;
  if (Storage != GSQ_FragmentOut && Storage != GSQ_FragmentInOut)
    return;
  ++Context->fragmentOutputCount;
  if (LayoutEntryValue(Type, LQ_Location, -1) < 0)
    Context->fragmentOutputUnlocated = 1;
  if (Context->fragmentOutputCount < 2 || !Context->fragmentOutputUnlocated ||
      Context->fragmentOutputsReported || ContextApi(Context) != GLA_ES ||
      !ContextFeatureAvailable(Context, GLSLFeature::ExplicitAttribLocation))
    return;
  Context->fragmentOutputsReported = 1;
  InfoLogAddDiagAt(Context->log, Token, DiagId::FragmentOutputLocationsMissing);
}

} // namespace pxc
