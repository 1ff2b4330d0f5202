//===- Parser.cpp - Running the GLSL parser -------------------------------===//
#include "glsl/frontend/parse/Parser.h"

#include "glsl/frontend/support/CompileRequest.h"

namespace pxc {

// Defined in the parser that bison generates from GLSLGrammar.y.
int runGLSLParser(ParseContext *Context);

int ASTParseTokens(TokenStream *Stream, ParseContext *Context) {
  if (!Stream || !Context)
    return kParseAborted;
  Context->tokenStream = Stream;
  Context->syntaxErrorReported = 0;
  Stream->flags[kLexerAfterType] = 0;
  Stream->flags[kLexerInParentheses] = 0;
  Stream->flags[kLexerAfterDot] = 0;
  return runGLSLParser(Context);
}

} // namespace pxc
