//===- ImplicitBlockArraySizes.h - Sizes of block arrays without one ------===//
//
// A member array of a uniform or buffer block declared without a size,
// other than a buffer block's last member (sized when the shader runs),
// is sized implicitly, as any other array declared without one (GLSL 4.30
// sections 4.1.9 and 4.3.9): by the highest constant index the shader
// uses, through the block's name, any of its instances or, in a block
// without an instance name, the member's own variable. The block is laid
// in declaration order with that size, so the members after it stay
// where the application writes them.
//
//===----------------------------------------------------------------------===//
#pragma once

struct SymbolTable;

namespace pxc {

// Gives each such member of the blocks in Table one element past the
// highest constant index used (one element when none was used), in the
// block's definition and in the member's own variable alike; from then on
// it is a sized array.
void SizeImplicitBlockArrays(SymbolTable *Table);

} // namespace pxc
