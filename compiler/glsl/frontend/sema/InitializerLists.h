//===- InitializerLists.h - Brace initializers as constructor calls -------===//
#pragma once

namespace pxc {

struct ParseContext;
struct ParseTreeNode;
struct QualifiedType;

// Checks the brace initializer List (kNodeInitializerList) against the declared Type,
// element by element and level by level, and turns it into a call of the
// type's constructor, which is then checked like any call. An unsized
// first dimension of Type takes the element count. False, the list an
// error node (kNodeError), when it does not fit.
bool ASTConvertInitializerList(ParseContext *Context, ParseTreeNode *List, QualifiedType *Type);

} // namespace pxc
