//===- ParseTree.h - Parse tree nodes -------------------------------------===//
//
// The parser's actions build the program as a tree of ParseTreeNodes. A
// node holds no type of its own: its type and value live in the symbol it
// names. Every node is on its parse's allocation chain and is freed from
// it when the compile ends, never on its own, so that a node may be dropped
// from the tree or moved without leaking.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLDiagnostics.h"
#include "glsl/frontend/support/GLSLFrontendTypes.h"

#include <cstdint>

namespace pxc {

struct GLSLInfoLog;
struct ParseContext;
struct StrBuf;
struct SymbolTable;

// Node kinds (ParseNodeKinds.def).
enum ParseNodeKind : uint32_t {
#define GLSL_NODE_KIND(Number, Name) PNK_##Name = Number,
#include "glsl/frontend/parse/ParseNodeKinds.def"
#undef GLSL_NODE_KIND
};

// The kind's name in ParseNodeKinds.def ("Add" for PNK_Add), or null for
// a number that is no kind.
const char *ParseNodeKindName(uint32_t Kind);

// The line of a node made without a token.
constexpr uint32_t kNodeNoLine = 0xffffffffu;

// The deepest tree the front end builds: a node whose subtree would be
// deeper is refused with an error at the node. Every recursive walk of the
// tree (the checks, folding, the IR generation) may rely on it: at this
// depth a walk whose frames stay under 400 bytes fits a 256 KiB stack.
// The parser stack bounds bracket nesting; this bounds operator chains
// such as a + a + ... + a, whose tree is as deep as the chain is long.
constexpr uint32_t kParseTreeMaxDepth = 512;

constexpr uint32_t kParseNodeInlineChildren = 2;

struct ParseTreeNode {
  uint32_t kind; // ParseNodeKind
  uint32_t childCount;
  ParseTreeNode *parent;
  ParseTreeNode **children; // childCount slots; a slot may be null
  SymbolId symbolId;        // symbol holding the node's type and value; 0 until checked
  uint32_t line;            // the token's nodeLine, or kNodeNoLine
  ScannerToken *token;      // the token the node was made at, or null
  uint32_t column;          // the token's column, or 0
  // Room at children (at least childCount), so that long lists grow in
  // amortised constant time.
  uint32_t childCapacity;
  // Height of the node's subtree: 1 for a node without children.
  uint32_t depth;
  uint8_t mark;
  ParseTreeNode *nextAllocated; // the node made before this one
  // The first children's slots, so that most nodes need no array of their
  // own: children points here until a node outgrows them.
  ParseTreeNode *inlineChildren[kParseNodeInlineChildren];
};
// The fields in this order leave no padding: a large shader has a node for
// every few bytes of source.
static_assert(sizeof(ParseTreeNode) == 80, "ParseTreeNode layout");

// Frees Node's child array unless it is the node's own slots, and leaves the
// node without children.
void FreeParseNodeChildren(ParseTreeNode *Node);

// Child Index of Node, or null when Node is null or has fewer children.
inline ParseTreeNode *childAt(const ParseTreeNode *Node, uint32_t Index) {
  return Node && Index < Node->childCount ? Node->children[Index] : nullptr;
}

// Node below the parentheses and one-operand sequences around it (a call's
// arguments come wrapped in one).
inline ParseTreeNode *UnwrappedNode(ParseTreeNode *Node) {
  while (Node && (Node->kind == PNK_Parenthesised || Node->kind == PNK_Sequence) &&
         Node->childCount == 1)
    Node = Node->children[0];
  return Node;
}

// One element of a singly linked node list (initializer elements).
struct ParseNodeList {
  ParseTreeNode *element;
  ParseNodeList *next;
};

// A node of the kind at the token, pushed on the context's allocation
// chain; null (an internal error counted) when out of memory.
ParseTreeNode *ASTCreateNode(ParseContext *Context, ParseNodeKind Kind, ScannerToken *Token);

// Appends Child (null: an empty slot) as Node's last child and makes Node
// its parent. False, with an internal error counted, for a node added to
// itself or a failed growth; false with an error at the node when the tree
// would grow deeper than kParseTreeMaxDepth.
bool ASTAddChild(GLSLInfoLog *Log, ParseTreeNode *Node, ParseTreeNode *Child);

// Moves the first Count children of From, in order, to the end of To's
// children (as ASTAddChild adds them); From keeps the rest. False, with an
// internal error counted for a missing child or Count past From's
// children, when a move fails: the children moved before it stay moved.
bool MoveFirstChildren(GLSLInfoLog *Log, ParseTreeNode *From, uint32_t Count, ParseTreeNode *To);

// A node of the kind with First and Second (when not null) as children;
// not checked (the parser's actions check it as an expression).
ParseTreeNode *CreateExpressionNode(ParseContext *Context, ParseNodeKind Kind, ScannerToken *Token,
                                    ParseTreeNode *First, ParseTreeNode *Second);

// An initializer-list node (PNK_InitializerList) with the list's elements as children,
// in order; not checked.
ParseTreeNode *CreateListNode(ParseContext *Context, const ParseNodeList *Elements,
                              ScannerToken *Token);

// Adds a heap copy of the record, its first word forced to Kind, to Table
// under Name; the table owns the copy. False (id 0, an internal error
// counted) when the copy or the add fails.
bool AddSymbolRecordCopy(GLSLInfoLog *Log, SymbolTable *Table, const char *Name, const void *Record,
                         uint32_t RecordSize, uint32_t Kind, SymbolId *IdOut);

// Reports the row's message at the node's token (without a position when
// the node has no token).
void InfoLogAddWarningAtNode(GLSLInfoLog *Log, const ParseTreeNode *Node, DiagId Id, ...);

// Appends the tree to Out, one node a line, children indented by two
// blanks: "<kind name> <line>:<column> '<token text>' #<symbol>" (the
// kind's number when it has no name, "-" for an
// empty slot, "?" for a missing line, no text or symbol when absent); the
// symbol by its name in Table when it has one there, else by its id.
void DumpParseTree(const ParseTreeNode *Root, SymbolTable *Table, StrBuf *Out);

// Frees every node of the context's allocation chain and clears it.
void FreeParseTreeNodes(ParseContext *Context);

} // namespace pxc
