//===- PPExpression.cpp - #if expressions ---------------------------------===//
#include "glsl/frontend/preprocessor/PPExpression.h"

#include "glsl/frontend/lex/TokenCodes.h"
#include "glsl/frontend/lex/TokenPool.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/InfoLog.h"

#include <cstdlib>
#include <cstring>

namespace pxc {

namespace {

// Binding strength of a two-operand operator; 0 for anything else.
int binaryPrecedence(uint32_t Code) {
  // Levels run from 1, the loosest, to 10, the tightest. Plus and Dash get their two-operand level
  // even though they can also stand before an operand, so callers must first settle which use they
  // have.
  switch (Code) {
  case TK_OrOp:
    return 1;
  case TK_AndOp:
    return 2;
  case TK_VerticalBar:
    return 3;
  case TK_Caret:
    return 4;
  case TK_Amp:
    return 5;
  case TK_EqOp:
  case TK_NeOp:
    return 6;
  case TK_LeftAngle:
  case TK_RightAngle:
  case TK_LeOp:
  case TK_GeOp:
    return 7;
  case TK_LeftOp:
  case TK_RightOp:
    return 8;
  case TK_Plus:
  case TK_Dash:
    return 9;
  case TK_Star:
  case TK_Slash:
  case TK_Percent:
    return 10;
  default:
    return 0;
  }
}
// Above every level in binaryPrecedence, so a pending one-operand operator is reduced before any
// two-operand operator is pushed: -2 * 3 groups as (-2) * 3.
constexpr int UnaryPrecedence = 11;

bool isUnaryOperator(uint32_t Code) {
  return Code == TK_Tilde || Code == TK_Bang || Code == TK_Dash || Code == TK_Plus;
}

bool isOperand(uint32_t Code) {
  return Code == TK_IntLiteral || Code == TK_UintLiteral || Code == TK_Identifier;
}

// Turns a null token or null text into "", so that strtol, strtoul and the messages get a pointer
// they can read.
const char *textOf(const PPToken *T) { return T && T->text ? T->text : ""; }

// A growable array of int32 used for the parser's and evaluator's stacks.
struct IntStack {
  int32_t *Items = nullptr;
  uint32_t Count = 0, Capacity = 0;
  // The stack owns Items, so it must not be copied: both copies would free the same block.
  ~IntStack() { std::free(Items); }
  // Doubles the capacity when full, starting at 32. Items is replaced only after the reallocation
  // succeeds, so on false the old contents are still there and the destructor still frees them.
  bool push(int32_t V) {
    if (Count == Capacity) {
      uint32_t NewCapacity = Capacity ? Capacity * 2 : 32;
      auto *Grown = static_cast<int32_t *>(FrontEndRealloc(Items, sizeof(int32_t) * NewCapacity));
      if (!Grown)
        return false;
      Items = Grown;
      Capacity = NewCapacity;
    }
    Items[Count++] = V;
    return true;
  }
  // Neither pop nor top checks for an empty stack; the caller must know that an item is there.
  int32_t pop() { return Items[--Count]; }
  int32_t top() const { return Items[Count - 1]; }
  bool empty() const { return Count == 0; }
};

// Appends a node without operands and returns its index, or -1 when out of memory. Nodes refer to
// each other by index because growing may move the array; for the same reason a reference to a
// node holds only until the next call.
int32_t addNode(PPExpression *E, const PPToken *Token, bool Unary) {
  if (E->Count == E->Capacity) {
    uint32_t NewCapacity = E->Capacity ? E->Capacity * 2 : 16;
    auto *Grown =
        static_cast<PPExprNode *>(FrontEndRealloc(E->Nodes, sizeof(PPExprNode) * NewCapacity));
    if (!Grown)
      return -1;
    E->Nodes = Grown;
    E->Capacity = NewCapacity;
  }
  PPExprNode &N = E->Nodes[E->Count];
  N.Token = Token;
  N.Code = Token->code;
  N.Unary = Unary;
  N.Operands[0] = N.Operands[1] = -1;
  return static_cast<int32_t>(E->Count++);
}

// Operator stack entries: a pending operator token, or a parenthesis mark.
struct PendingOp {
  const PPToken *Token;
  bool Unary;
  bool Paren;
};

} // namespace

bool IsPPBinaryOperator(uint32_t Code) { return binaryPrecedence(Code) != 0; }

// Follows the same operand/operator alternation as ParsePPExpression but builds nothing. In "(1)
// 2" the 2 arrives at depth 0 where an operator is due, so the closing parenthesis is returned. If
// not even the first token fits, the result is still First.
PPToken *PPExpressionEnd(PPToken *First, PPToken *Last) {
  PPToken *End = First;
  bool ExpectOperand = true;
  uint32_t Depth = 0;
  for (PPToken *T = First; T; T = T == Last ? nullptr : T->next) {
    if (IsLayoutTokenCode(T->code))
      continue;
    if (ExpectOperand) {
      if (T->code == TK_LeftParen)
        ++Depth;
      else if (isOperand(T->code))
        ExpectOperand = false;
      else if (!isUnaryOperator(T->code))
        return End;
    } else if (T->code == TK_RightParen && Depth) {
      --Depth;
    } else if (binaryPrecedence(T->code)) {
      // Only a two-operand operator makes an operand due again; a closing parenthesis leaves the
      // state alone, as the group it ends is itself an operand.
      ExpectOperand = true;
    } else if (!Depth) {
      // Inside parentheses a token that does not fit is kept in the range, so that the parser
      // meets it and reports it.
      return End;
    }
    End = T;
  }
  return End;
}

// Leaves the expression empty, so freeing it a second time does nothing.
void FreePPExpression(PPExpression *Expr) {
  if (!Expr)
    return;
  std::free(Expr->Nodes);
  Expr->Nodes = nullptr;
  Expr->Count = Expr->Capacity = 0;
  Expr->Root = -1;
}

// Operator-precedence parse with two stacks: operands hold node indices, Ops holds operators
// waiting for their right side. Out is overwritten without being freed, so an expression in use
// must be released first. Nodes built before a failure stay in Out, and the caller has to free
// them on false as well.
bool ParsePPExpression(GLSLCompilerState *State, PPToken *First, PPToken *Last, PPExpression *Out) {
  GLSLInfoLog *Log = StateInfoLog(State);
  Out->Nodes = nullptr;
  Out->Count = Out->Capacity = 0;
  Out->Root = -1;

  PendingOp *Ops = nullptr;
  uint32_t OpCount = 0, OpCapacity = 0;
  IntStack Operands;
  bool Ok = true;
  // Tells the two uses of Dash and Plus apart: where an operand is due they are one-operand
  // operators, after an operand they take two.
  bool ExpectOperand = true;

  auto PushOp = [&](const PendingOp &Op) {
    if (OpCount == OpCapacity) {
      uint32_t NewCapacity = OpCapacity ? OpCapacity * 2 : 32;
      auto *Grown = static_cast<PendingOp *>(FrontEndRealloc(Ops, sizeof(PendingOp) * NewCapacity));
      if (!Grown)
        return false;
      Ops = Grown;
      OpCapacity = NewCapacity;
    }
    Ops[OpCount++] = Op;
    return true;
  };
  // Turns the top operator into a node over the operands it can find.
  auto Reduce = [&]() {
    // Copied out, as the slot is given up by the same step.
    PendingOp Op = Ops[--OpCount];
    int32_t Node = addNode(Out, Op.Token, Op.Unary);
    if (Node < 0)
      return false;
    PPExprNode &N = Out->Nodes[Node];
    if (Op.Unary) {
      if (!Operands.empty())
        N.Operands[0] = Operands.pop();
    } else {
      // The right operand was pushed last and so comes off first. If only one is left it becomes
      // the left one, and the -1 on the right lets evaluation report the node as incomplete: "1 +"
      // gives the operands 1 and -1.
      int32_t Right = Operands.empty() ? -1 : Operands.pop();
      int32_t Left = Operands.empty() ? -1 : Operands.pop();
      if (Left < 0) {
        Left = Right;
        Right = -1;
      }
      N.Operands[0] = Left;
      N.Operands[1] = Right;
    }
    return Operands.push(Node);
  };
  auto Fail = [&](const PPToken *At, DiagId Id, const char *Arg) {
    InfoLogAddDiagAt(Log, At, Id, Arg);
    Ok = false;
  };

  // Last is included in the walk. Errors leave the loop rather than the function, because Ops is
  // freed only after it.
  for (PPToken *T = First; T && Ok; T = T == Last ? nullptr : T->next) {
    if (IsLayoutTokenCode(T->code))
      continue;
    uint32_t Code = T->code;
    if (isOperand(Code)) {
      if (!ExpectOperand) {
        Fail(T, DiagId::PPExprUnexpected, textOf(T));
        break;
      }
      int32_t Node = addNode(Out, T, false);
      if (Node < 0 || !Operands.push(Node)) {
        Ok = false;
        CountOutOfMemory(Log);
        break;
      }
      ExpectOperand = false;
      continue;
    }
    if (Code == TK_LeftParen) {
      if (!ExpectOperand) {
        Fail(T, DiagId::PPExprUnexpected, textOf(T));
        break;
      }
      if (!PushOp({T, false, true})) {
        Ok = false;
        CountOutOfMemory(Log);
      }
      continue;
    }
    if (Code == TK_RightParen) {
      bool Found = false;
      while (OpCount && Ok) {
        // The parenthesis mark is dropped without making a node; grouping survives only in the
        // shape of the tree.
        if (Ops[OpCount - 1].Paren) {
          --OpCount;
          Found = true;
          break;
        }
        if (!Reduce()) {
          Ok = false;
          CountOutOfMemory(Log);
        }
      }
      if (!Found && Ok)
        Fail(T, DiagId::PPExprUnexpectedParen, "");
      // The closed group now counts as an operand. Nothing here checks that it held one, so "()"
      // parses, leaves Root at -1 and is refused by EvaluatePPExpression.
      ExpectOperand = false;
      continue;
    }
    if (ExpectOperand && isUnaryOperator(Code)) {
      // Pushed without reducing anything, so a chain binds from the right: in "-~1" the ~ is on
      // top and is applied first.
      if (!PushOp({T, true, false})) {
        Ok = false;
        CountOutOfMemory(Log);
      }
      continue;
    }
    int Precedence = binaryPrecedence(Code);
    if (!Precedence || ExpectOperand) {
      Fail(T, DiagId::PPExprUnexpected, textOf(T));
      break;
    }
    // Reduces everything that binds at least as tightly as the new operator. Equal levels reduce
    // too, which makes operators group from the left: 8 - 4 - 2 becomes (8 - 4) - 2 = 2. In 1 + 2
    // * 3 the pending + has 9 against 10 and stays. A parenthesis mark stops the loop.
    while (OpCount && !Ops[OpCount - 1].Paren && Ok) {
      const PendingOp &Top = Ops[OpCount - 1];
      int TopPrecedence = Top.Unary ? UnaryPrecedence : binaryPrecedence(Top.Token->code);
      if (TopPrecedence < Precedence)
        break;
      if (!Reduce()) {
        Ok = false;
        CountOutOfMemory(Log);
      }
    }
    if (Ok && !PushOp({T, false, false})) {
      Ok = false;
      CountOutOfMemory(Log);
    }
    ExpectOperand = true;
  }
  while (Ok && OpCount) {
    // A mark still here was never closed; the error is placed at the opening parenthesis.
    if (Ops[OpCount - 1].Paren) {
      Fail(Ops[OpCount - 1].Token, DiagId::PPExprExpectedParen, "");
      break;
    }
    if (!Reduce()) {
      Ok = false;
      CountOutOfMemory(Log);
    }
  }
  std::free(Ops);
  if (Ok && !Operands.empty())
    Out->Root = Operands.top();
  return Ok;
}

// Walks the tree in post-order with its own stacks. A stage of 0 means nothing has been started, 1
// that the first operand's value is on the value stack, 2 that the second one's is too. Frames and
// Stages must be pushed and popped together. Out is written only on success.
bool EvaluatePPExpression(GLSLCompilerState *State, uint32_t Api, const PPExpression &Expr,
                          PPValue *Out) {
  GLSLInfoLog *Log = StateInfoLog(State);
  // Like the other evaluation errors, a malformed tree is also counted as
  // an internal error.
  if (Expr.Root < 0 || uint32_t(Expr.Root) >= Expr.Count) {
    InfoLogAddDiag(Log, DiagId::PPExprSyntax);
    CountInternalError(Log);
    return false;
  }
  // Explicit stacks: frames (node index and stage) and computed values.
  IntStack Frames, Stages;
  PPValue *Values = nullptr;
  uint32_t ValueCount = 0, ValueCapacity = 0;
  auto PushValue = [&](PPValue V) {
    if (ValueCount == ValueCapacity) {
      uint32_t NewCapacity = ValueCapacity ? ValueCapacity * 2 : 32;
      auto *Grown = static_cast<PPValue *>(FrontEndRealloc(Values, sizeof(PPValue) * NewCapacity));
      if (!Grown)
        return false;
      Values = Grown;
      ValueCapacity = NewCapacity;
    }
    Values[ValueCount++] = V;
    return true;
  };
  bool Ok = Frames.push(Expr.Root) && Stages.push(0);
  if (!Ok)
    CountOutOfMemory(Log);
  auto Internal = [&]() {
    CountInternalError(Log);
    Ok = false;
  };

  while (Ok && !Frames.empty()) {
    int32_t Index = Frames.top();
    int32_t Stage = Stages.top();
    const PPExprNode &N = Expr.Nodes[Index];
    if (isOperand(N.Code)) {
      // An identifier that gets this far has the signed value 0, unless the API is 1, where it is
      // an error.
      PPValue V = {0, false};
      if (N.Code == TK_Identifier) {
        if (Api == 1) {
          InfoLogAddDiagAt(Log, N.Token, DiagId::PPExprIdentifierInES, textOf(N.Token));
          Internal();
          break;
        }
      } else if (N.Code == TK_UintLiteral) {
        // Base 0 takes the radix from the prefix: 0x10 is 16 and 010 is 8. Conversion stops at the
        // first character that is no digit, such as a suffix.
        V.Bits = static_cast<uint32_t>(std::strtoul(textOf(N.Token), nullptr, 0));
        V.Unsigned = true;
      } else {
        V.Bits = static_cast<uint32_t>(std::strtol(textOf(N.Token), nullptr, 0));
      }
      if (!PushValue(V)) {
        Internal();
        break;
      }
      Frames.pop();
      Stages.pop();
      continue;
    }
    bool Unary = N.Unary;
    // A one-operand node must have its second slot empty, a two-operand node needs both filled.
    bool Complete =
        Unary ? N.Operands[0] >= 0 && N.Operands[1] < 0 : N.Operands[0] >= 0 && N.Operands[1] >= 0;
    if (!Complete) {
      InfoLogAddDiagAt(Log, N.Token, DiagId::PPExprIncomplete);
      if (N.Operands[0] >= 0)
        FrontEndDebugMessage(getDiagText(DiagId::PPExprChildWas),
                             textOf(Expr.Nodes[N.Operands[0]].Token));
      Internal();
      break;
    }
    if (Unary) {
      if (Stage == 0) {
        // The stage is advanced before the operand is pushed, since afterwards the top of Stages
        // belongs to the operand.
        Stages.Items[Stages.Count - 1] = 1;
        if (!Frames.push(N.Operands[0]) || !Stages.push(0))
          Internal();
        continue;
      }
      // Changed in place, so the operand's value becomes the node's. Dash, Plus and Tilde keep its
      // signedness, while Bang always gives a signed 0 or 1.
      PPValue &V = Values[ValueCount - 1];
      switch (N.Code) {
      case TK_Dash:
        // Unsigned arithmetic wraps, so negating 0x80000000 gives 0x80000000 again instead of a
        // signed overflow.
        V.Bits = 0u - V.Bits;
        break;
      case TK_Plus:
        break;
      case TK_Tilde:
        V.Bits = ~V.Bits;
        break;
      case TK_Bang:
        V = {V.Bits == 0 ? 1u : 0u, false};
        break;
      default:
        InfoLogAddDiagAt(Log, N.Token, DiagId::PPExprSyntax);
        Internal();
        break;
      }
      Frames.pop();
      Stages.pop();
      continue;
    }
    if (Stage == 0) {
      Stages.Items[Stages.Count - 1] = 1;
      if (!Frames.push(N.Operands[0]) || !Stages.push(0))
        Internal();
      continue;
    }
    if (Stage == 1) {
      PPValue Left = Values[ValueCount - 1];
      // Keeps 0 && 1 / 0 at 0 without a division error.
      if ((N.Code == TK_AndOp && Left.Bits == 0) || (N.Code == TK_OrOp && Left.Bits != 0)) {
        // Decided by the left operand; the right one is not evaluated.
        Values[ValueCount - 1] = {N.Code == TK_OrOp ? 1u : 0u, false};
        Frames.pop();
        Stages.pop();
        continue;
      }
      Stages.Items[Stages.Count - 1] = 2;
      if (!Frames.push(N.Operands[1]) || !Stages.push(0))
        Internal();
      continue;
    }
    // The right value is taken off and the left one's slot is later overwritten with the result,
    // so each finished node leaves exactly one value.
    PPValue R = Values[--ValueCount];
    PPValue L = Values[ValueCount - 1];
    // One unsigned operand makes the operation unsigned: -1 < 0u compares 0xFFFFFFFF with 0 and is
    // false.
    bool U = L.Unsigned || R.Unsigned;
    int32_t SL = static_cast<int32_t>(L.Bits), SR = static_cast<int32_t>(R.Bits);
    PPValue Result = {0, U};
    switch (N.Code) {
    case TK_Plus:
      Result.Bits = L.Bits + R.Bits;
      break;
    case TK_Dash:
      Result.Bits = L.Bits - R.Bits;
      break;
    case TK_Star:
      Result.Bits = L.Bits * R.Bits;
      break;
    case TK_Slash:
    case TK_Percent:
      if (R.Bits == 0) {
        InfoLogAddDiagAt(Log, N.Token, DiagId::PPExprDivisionByZero);
        Internal();
        break;
      }
      // Signed division by -1 is done by negation, because the lowest int32 divided by -1 does not
      // fit and would be undefined; here it wraps to itself, with remainder 0.
      if (U)
        Result.Bits = N.Code == TK_Slash ? L.Bits / R.Bits : L.Bits % R.Bits;
      else if (SR == -1)
        Result.Bits = N.Code == TK_Slash ? 0u - L.Bits : 0u;
      else
        Result.Bits = static_cast<uint32_t>(N.Code == TK_Slash ? SL / SR : SL % SR);
      break;
    case TK_LeftOp:
      // The count is reduced to 0..31, as shifting by the full width or more is undefined: 1 << 33
      // acts as 1 << 1 and gives 2.
      Result.Bits = L.Bits << (R.Bits & 31);
      break;
    case TK_RightOp:
      // The signed form keeps the sign: -8 >> 1 is -4, while the same bits taken as unsigned give
      // 0x7FFFFFFC.
      Result.Bits = U ? L.Bits >> (R.Bits & 31) : static_cast<uint32_t>(SL >> (R.Bits & 31));
      break;
    case TK_LeftAngle:
      Result = {U ? L.Bits < R.Bits : SL < SR, false};
      break;
    case TK_RightAngle:
      Result = {U ? L.Bits > R.Bits : SL > SR, false};
      break;
    case TK_LeOp:
      Result = {U ? L.Bits <= R.Bits : SL <= SR, false};
      break;
    case TK_GeOp:
      Result = {U ? L.Bits >= R.Bits : SL >= SR, false};
      break;
    case TK_EqOp:
      // Equality depends on the bits alone, so signedness plays no part: -1 == 0xFFFFFFFFu holds.
      Result = {L.Bits == R.Bits, false};
      break;
    case TK_NeOp:
      Result = {L.Bits != R.Bits, false};
      break;
    case TK_Amp:
      Result.Bits = L.Bits & R.Bits;
      break;
    case TK_VerticalBar:
      Result.Bits = L.Bits | R.Bits;
      break;
    case TK_Caret:
      Result.Bits = L.Bits ^ R.Bits;
      break;
    case TK_AndOp:
      // The left operand was found nonzero at stage 1, so the right one decides; for TK_OrOp it
      // was zero, with the same outcome.
      Result = {R.Bits != 0, false};
      break;
    case TK_OrOp:
      Result = {R.Bits != 0, false};
      break;
    default:
      InfoLogAddDiagAt(Log, N.Token, DiagId::PPExprSyntax);
      Internal();
      break;
    }
    // A break in an error case leaves only the switch; this one leaves the loop before a result is
    // stored.
    if (!Ok)
      break;
    Values[ValueCount - 1] = Result;
    Frames.pop();
    Stages.pop();
  }
  if (Ok && ValueCount == 1)
    *Out = Values[0];
  else if (Ok)
    Ok = false;
  std::free(Values);
  return Ok;
}

} // namespace pxc
