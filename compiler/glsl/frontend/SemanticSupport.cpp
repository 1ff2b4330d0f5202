//===- SemanticSupport.cpp - Small routines shared by the semantic checks -===//
#include "glsl/frontend/SemanticSupport.h"

#include "glsl/frontend/CompileRequest.h"
#include "glsl/frontend/CompilerState.h"
#include "glsl/frontend/GLSLTypes.h"
#include "glsl/frontend/InfoLog.h"
#include "glsl/frontend/ParseTree.h"
#include "glsl/frontend/Parser.h"
#include "glsl/frontend/TokenCodes.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace pxc {

void *AllocParserRecord(ParseContext *Context, size_t Size) {
  TokenStream *Stream = Context->tokenStream;
  if (!Stream) {
    CountInternalError(Context->log);
    return nullptr;
  }
  // One leading link word, kept aligned for any record.
  constexpr size_t Header = alignof(std::max_align_t);
  auto *Block = static_cast<char *>(std::calloc(1, Header + Size));
  if (!Block) {
    CountOutOfMemory(Context->log);
    return nullptr;
  }
  *reinterpret_cast<void **>(Block) = Stream->records;
  // Pushes the block at the front of the chain, so the newest record comes first. The caller gets
  // an address Header bytes past the start of the allocation and so must not pass it to free.
  Stream->records = Block;
  return Block + Header;
}

ParseTreeNode *MakeIntegerConstantNode(ParseContext *Context, ScannerToken *Token) {
  GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  if (!Token || !Token->text || !State || !Context->programTable) {
    CountInternalError(Context->log);
    return nullptr;
  }
  char *End = nullptr;
  // strtoull and strtoll set errno on overflow but do not clear it on success, so a leftover error
  // would reject a good literal.
  errno = 0;
  SymbolId Id = 0;
  int Made = 0;
  if (Token->code == TK_UintLiteral) {
    // End only has to move past the start, so a suffix after the digits is ignored, while text
    // that holds no number is refused.
    unsigned long long Value = std::strtoull(Token->text, &End, 0);
    if (errno || End == Token->text || Value > 0xffffffffull) {
      CountInternalError(Context->log);
      return nullptr;
    }
    Made =
        AddUintConstantSymbol(State, Context->programTable, static_cast<uint32_t>(Value), 0, &Id);
  } else {
    long long Value = std::strtoll(Token->text, &End, 0);
    if (errno || End == Token->text || Value < -2147483648ll || Value > 0xffffffffll) {
      CountInternalError(Context->log);
      return nullptr;
    }
    // Going through uint32_t keeps the bit pattern: 2147483648 is 0x80000000 and becomes
    // -2147483648.
    Made = AddIntConstantSymbol(State, Context->programTable,
                                static_cast<int32_t>(static_cast<uint32_t>(Value)), 0, &Id);
  }
  if (!Made || !Id) {
    CountInternalError(Context->log);
    return nullptr;
  }
  ParseTreeNode *Node = ASTCreateNode(Context, kNodeLeaf, Token);
  if (Node)
    Node->symbolId = Id;
  return Node;
}

double ParseFloatLiteral(const char *Text) {
  if (!Text)
    return 0;
  auto IsDigit = [](char C) { return C >= '0' && C <= '9'; };
  const char *P = Text;
  const char *IntegerDigits = P;
  while (IsDigit(*P))
    ++P;
  int IntegerCount = static_cast<int>(P - IntegerDigits);
  const char *FractionDigits = P;
  int FractionCount = 0;
  bool HasDot = false, HasExponent = false;
  if (*P == '.') {
    HasDot = true;
    FractionDigits = ++P;
    while (IsDigit(*P))
      ++P;
    FractionCount = static_cast<int>(P - FractionDigits);
  }
  // Held as a double so that a long run of exponent digits cannot overflow an integer.
  double Exponent = 0;
  if (*P == 'e' || *P == 'E') {
    HasExponent = true;
    ++P;
    bool Negative = false;
    if (*P == '+' || *P == '-')
      Negative = *P++ == '-';
    if (!IsDigit(*P))
      return 0;
    while (IsDigit(*P))
      Exponent = Exponent * 10 + (*P++ - '0');
    if (Negative)
      Exponent = -Exponent;
  }
  if (!HasDot && !HasExponent)
    return 0;
  double Value = 0;
  // Weight of the first integer digit, with the exponent already applied. For 12.5e1 it is
  // 10^(2-1+1) = 100, which gives 100 + 20; the fraction then starts at 10^(1-1) = 1 and adds 5,
  // for 125.
  double Factor = std::pow(10.0, IntegerCount - 1 + Exponent);
  // Zero digits must be skipped: with a large exponent Factor is infinite, and 0 times infinity
  // would make the result NaN. This way 0.0e999 stays 0.
  for (int I = 0; I < IntegerCount; ++I, Factor /= 10)
    if (int Digit = IntegerDigits[I] - '0')
      Value = std::fma(Digit, Factor, Value);
  Factor = std::pow(10.0, Exponent - 1);
  for (int I = 0; I < FractionCount; ++I, Factor /= 10)
    if (int Digit = FractionDigits[I] - '0')
      Value = std::fma(Digit, Factor, Value);
  return Value;
}

} // namespace pxc
