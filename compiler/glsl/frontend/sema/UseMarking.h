//===- UseMarking.h - Reads, writes and the output-write rules ------------===//
//
// Once an expression is typed, the variables it reads and writes are
// marked, and each write runs the stage's output-write rules: one kind of
// fragment output at a time, gl_FragData within the draw buffers, not both
// clip outputs, no writes to sample inputs, per-vertex outputs indexed by
// gl_InvocationID, pixel local storage apart from fragment outputs. The
// same walk records the built-ins a shader writes and touches.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLDiagnostics.h"

#include <cstdint>

namespace pxc {

struct GLSLInfoLog;
struct ParseContext;
struct ParseTreeNode;

// Bits of ParseContext::builtInWrites beyond the three the whole-program
// checks read (Parser.h).
enum BuiltInWriteBitMore : uint32_t {
  BIWB_ClipVertex = 1u << 8,
  BIWB_FrontColor = 1u << 9,
  BIWB_BackColor = 1u << 10,
  BIWB_FrontSecondaryColor = 1u << 11,
  BIWB_BackSecondaryColor = 1u << 12,
  BIWB_TexCoord = 1u << 13,
  BIWB_FragColor = 1u << 14,
  BIWB_FragData = 1u << 15,
  BIWB_FogFragCoord = 1u << 16,
  BIWB_FragmentOutput = 1u << 17, // an output the shader declared
  BIWB_ClipDistance = 1u << 18,
  BIWB_SampleMask = 1u << 19,
};

// Set in ParseTreeNode::mark once the variables of the node's subtree were
// marked, so that an enclosing expression does not walk it again.
constexpr uint8_t kNodeUsesMarked = 0x1;

// Reports the row's message at the node's token.
void InfoLogAddErrorAtNode(GLSLInfoLog *Log, const ParseTreeNode *Node, DiagId Id, ...);

// The l-value message of status Kind (LValueStatus 1 or 2) for a write by
// the operator Text to a value of the storage.
void ReportLValueError(GLSLInfoLog *Log, const ParseTreeNode *Node, uint32_t Kind, uint32_t Storage,
                       const char *Text);

// Marks every variable read in the node's subtree, skipping the target of
// a plain assignment and subtrees marked before; false when a rule failed
// or the tree is broken (an internal error).
bool MarkVariableUses(ParseContext *Context, ParseTreeNode *Node);

// Marks the variable a node writes or passes for a parameter qualifier
// (GLSLParameterQualifier) and runs the write rules.
bool MarkLValue(ParseContext *Context, ParseTreeNode *Node, uint32_t ParameterQualifier);

// Marks each level of an assignment target (the target, then the operand
// it indexes or selects from, and so on) as written and runs the write
// rules on it; false when a rule failed. TargetJudged: the rules already
// ran on the target itself (MarkLValue of a call argument).
bool MarkWrittenChain(ParseContext *Context, ParseTreeNode *Target, bool TargetJudged = false);

// The write rules. With Write clear they do only the read bookkeeping and
// give 1; with it set they give 1, or 0 where a rule fails.
int CheckBuiltInWrite(ParseContext *Context, ParseTreeNode *Node, bool Write);
// For gl_FragData and gl_LastFragData, Indexing is the index node of the
// write when there is one: only a constant index beyond the draw buffers
// is refused.
int CheckFragmentOutputWrite(ParseContext *Context, ParseTreeNode *Node, bool Write,
                             const ParseTreeNode *Indexing = nullptr);
int CheckPixelLocalStorageWrite(ParseContext *Context, ParseTreeNode *Node, bool Write);
int CheckPerVertexOutputWrite(ParseContext *Context, ParseTreeNode *Node, bool Write);

} // namespace pxc
