//===- Parser.cpp - Running the GLSL parser -------------------------------===//
#include "glsl/frontend/parse/Parser.h"

#include "glsl/frontend/support/CompileRequest.h"

namespace pxc {

// Defined in the parser that bison generates from GLSLGrammar.y.
int runGLSLParser(ParseContext *Context);

int ASTParseTokens(TokenStream *Stream, ParseContext *Context) {
  if (!Stream || !Context)
    return PR_Aborted;
  Context->tokenStream = Stream;
  Context->syntaxErrorReported = 0;
  Stream->flags[LF_AfterType] = 0;
  Stream->flags[LF_InParentheses] = 0;
  Stream->flags[LF_AfterDot] = 0;
  return runGLSLParser(Context);
}

} // namespace pxc
