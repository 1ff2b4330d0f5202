//===- ParseTree.cpp - Parse tree nodes -----------------------------------===//
#include "glsl/frontend/parse/ParseTree.h"

#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/StringArena.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace pxc {

// With a context the node is pushed on the front of nodeChain, the list FreeParseTreeNodes walks
// later; without one it comes from the heap and is on no chain. A new node starts at depth 1, and
// ASTAddChild raises that as children arrive.
ParseTreeNode *ASTCreateNode(ParseContext *Context, ParseNodeKind Kind, ScannerToken *Token) {
  // A compile makes a node for nearly every token: they come from the
  // context's arena rather than one allocation each.
  auto *Node = static_cast<ParseTreeNode *>(
      Context ? ArenaAllocRecord(&Context->nodeArena, sizeof(ParseTreeNode), true)
              : FrontEndCalloc(1, sizeof(ParseTreeNode)));
  if (!Node) {
    CountOutOfMemory(Context ? Context->log : nullptr);
    return nullptr;
  }
  Node->kind = Kind;
  Node->token = Token;
  Node->line = Token ? Token->nodeLine : kNodeNoLine;
  Node->column = Token ? Token->column : 0;
  Node->depth = 1;
  if (Context) {
    Node->nextAllocated = static_cast<ParseTreeNode *>(Context->nodeChain);
    Context->nodeChain = Node;
  }
  return Node;
}

bool ASTAddChild(GLSLInfoLog *Log, ParseTreeNode *Node, ParseTreeNode *Child) {
  if (!Node || Node == Child)
    return CountInternalError(Log);
  // The node sits one level above its child, so a child of depth 511 still fits and gives a node
  // of depth 512, while a child of depth 512 is refused. The test comes before any change, so a
  // refused child leaves Node as it was.
  if (Child && Child->depth >= kParseTreeMaxDepth) {
    InfoLogAddDiagAt(Log, Node->token, DiagId::TreeTooDeep, kParseTreeMaxDepth);
    return false;
  }
  if (!Node->children) {
    Node->children = Node->inlineChildren;
    Node->childCapacity = kParseNodeInlineChildren;
  }
  // Capacity doubles from the two inline slots: 2, 4, 8 and so on. The comparison below catches
  // the doubling wrapping around in 32 bits.
  if (Node->childCount == Node->childCapacity) {
    uint32_t Capacity = Node->childCapacity * 2;
    if (Capacity <= Node->childCapacity)
      return CountInternalError(Log);
    // The inline slots are part of the node and not a heap block, so they can't go to realloc: the
    // first growth allocates an array and copies them, later ones resize it. Node->children
    // changes only after success, so a failed growth keeps the old children.
    const bool Inline = Node->children == Node->inlineChildren;
    auto *Grown = static_cast<ParseTreeNode **>(
        Inline ? FrontEndMalloc(sizeof(ParseTreeNode *) * Capacity)
               : FrontEndRealloc(Node->children, sizeof(ParseTreeNode *) * Capacity));
    if (!Grown)
      return CountOutOfMemory(Log);
    if (Inline)
      std::memcpy(Grown, Node->inlineChildren, sizeof(Node->inlineChildren));
    Node->children = Grown;
    Node->childCapacity = Capacity;
  }
  Node->children[Node->childCount++] = Child;
  // Only Node's own depth is raised, not that of its ancestors, so a subtree has to be complete
  // before it is attached for the depth limit to hold.
  if (Child) {
    Child->parent = Node;
    if (Child->depth + 1 > Node->depth)
      Node->depth = Child->depth + 1;
  }
  return true;
}

bool MoveFirstChildren(GLSLInfoLog *Log, ParseTreeNode *From, uint32_t Count, ParseTreeNode *To) {
  if (!From || From == To || Count > From->childCount)
    return CountInternalError(Log);
  uint32_t Moved = 0;
  bool Done = true;
  // ASTAddChild sets each child's parent to To. Moved counts only the successful moves, so after a
  // failure the child that failed and those behind it stay with From.
  for (; Moved < Count; ++Moved) {
    ParseTreeNode *Child = From->children[Moved];
    if (!Child) {
      Done = CountInternalError(Log);
      break;
    }
    if (!ASTAddChild(Log, To, Child)) {
      Done = false;
      break;
    }
  }
  // Closes the gap at the front: with children a, b, c, d and two moved, c and d go to slots 0 and
  // 1.
  for (uint32_t I = Moved; I < From->childCount; ++I)
    From->children[I - Moved] = From->children[I];
  From->childCount -= Moved;
  if (!From->childCount)
    FreeParseNodeChildren(From);
  return Done;
}

ParseTreeNode *CreateExpressionNode(ParseContext *Context, ParseNodeKind Kind, ScannerToken *Token,
                                    ParseTreeNode *First, ParseTreeNode *Second) {
  ParseTreeNode *Node = ASTCreateNode(Context, Kind, Token);
  // A null First still takes an empty slot, whereas a null Second adds none. When adding fails,
  // the node stays on the allocation chain and is freed with the rest.
  if (!Node || !ASTAddChild(Context->log, Node, First))
    return nullptr;
  if (Second && !ASTAddChild(Context->log, Node, Second))
    return nullptr;
  return Node;
}

ParseTreeNode *CreateListNode(ParseContext *Context, const ParseNodeList *Elements,
                              ScannerToken *Token) {
  ParseTreeNode *Node = ASTCreateNode(Context, PNK_InitializerList, Token);
  if (!Node)
    return nullptr;
  for (const ParseNodeList *E = Elements; E; E = E->next)
    if (!ASTAddChild(Context->log, Node, E->element))
      return nullptr;
  return Node;
}

bool AddSymbolRecordCopy(GLSLInfoLog *Log, SymbolTable *Table, const char *Name, const void *Record,
                         uint32_t RecordSize, uint32_t Kind, SymbolId *IdOut) {
  if (IdOut)
    *IdOut = 0;
  // The record must hold at least its leading 32-bit kind word, which is read and perhaps
  // rewritten below.
  if (!Table || !Record || RecordSize < sizeof(uint32_t))
    return CountInternalError(Log);
  void *Copy = FrontEndMalloc(RecordSize);
  if (!Copy)
    return CountOutOfMemory(Log);
  std::memcpy(Copy, Record, RecordSize);
  uint32_t *KindWord = static_cast<uint32_t *>(Copy);
  // A differing kind is counted as an internal error but corrected in the copy, and the add still
  // goes ahead.
  if (*KindWord != Kind) {
    CountInternalError(Log);
    *KindWord = Kind;
  }
  SymbolId Id = 0;
  // The table gets std::free to release the copy with. If the add fails, the copy is still this
  // function's to free.
  if (!SymTabAdd(Table, Name, Copy, RecordSize, false, &Id, std::free)) {
    std::free(Copy);
    return CountInternalError(Log);
  }
  if (IdOut)
    *IdOut = Id;
  return true;
}

void InfoLogAddWarningAtNode(GLSLInfoLog *Log, const ParseTreeNode *Node, DiagId Id, ...) {
  va_list Args;
  va_start(Args, Id);
  InfoLogAddDiagAtV(Log, Node ? Node->token : nullptr, Id, Args);
  va_end(Args);
}

const char *ParseNodeKindName(uint32_t Kind) {
  // The array is indexed by position and ignores Number, so ParseNodeKinds.def has to list the
  // kinds in order from 0 without gaps.
  static const char *const Names[] = {
#define GLSL_NODE_KIND(Number, Name) #Name,
#include "glsl/frontend/parse/ParseNodeKinds.def"
#undef GLSL_NODE_KIND
  };
  return Kind < sizeof(Names) / sizeof(Names[0]) ? Names[Kind] : nullptr;
}

static void dumpParseTreeNode(const ParseTreeNode *Node, SymbolTable *Table, uint32_t Indent,
                              StrBuf *Out) {
  // Pads an empty string to twice the indent, so the root gets no blanks and a node at level 3
  // gets six.
  StrBufPrintf(Out, "%*s", static_cast<int>(Indent * 2), "");
  if (!Node) {
    StrBufPrintf(Out, "-\n");
    return;
  }
  if (const char *Kind = ParseNodeKindName(Node->kind))
    StrBufPrintf(Out, "%s", Kind);
  else
    StrBufPrintf(Out, "%u", Node->kind);
  if (Node->line == kNodeNoLine)
    StrBufPrintf(Out, " ?:%u", Node->column);
  else
    StrBufPrintf(Out, " %u:%u", Node->line, Node->column);
  if (Node->token && Node->token->text && *Node->token->text)
    StrBufPrintf(Out, " '%s'", Node->token->text);
  if (Node->symbolId) {
    const char *Name = Table ? SymTabGetSymbolName(Table, Node->symbolId) : nullptr;
    if (Name)
      StrBufPrintf(Out, " #%s", Name);
    else
      StrBufPrintf(Out, " #%u", Node->symbolId);
  }
  StrBufPrintf(Out, "\n");
  // The depth limit bounds this recursion.
  for (uint32_t I = 0; I < Node->childCount; ++I)
    dumpParseTreeNode(Node->children[I], Table, Indent + 1, Out);
}

void DumpParseTree(const ParseTreeNode *Root, SymbolTable *Table, StrBuf *Out) {
  if (Out)
    dumpParseTreeNode(Root, Table, 0, Out);
}

void FreeParseNodeChildren(ParseTreeNode *Node) {
  // Only an array that outgrew the inline slots is on the heap. Resetting the pointer and capacity
  // lets ASTAddChild start again with the inline slots.
  if (Node->children != Node->inlineChildren)
    std::free(Node->children);
  Node->children = nullptr;
  Node->childCount = 0;
  Node->childCapacity = 0;
}

void FreeParseTreeNodes(ParseContext *Context) {
  if (!Context)
    return;
  // The child arrays go first, because both the chain links and the pointers to those arrays are
  // stored in the nodes that the arena releases afterwards.
  for (auto *Node = static_cast<ParseTreeNode *>(Context->nodeChain); Node;
       Node = Node->nextAllocated)
    FreeParseNodeChildren(Node);
  Context->nodeChain = nullptr;
  ArenaFree(&Context->nodeArena);
}

} // namespace pxc
