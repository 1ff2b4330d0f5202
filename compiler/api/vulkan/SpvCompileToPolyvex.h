//===- SpvCompileToPolyvex.h - The Vulkan road's pipeline and writer ------===//
//
// Runs the graphics pipeline, ending in the Polyvex writer, over the LLVM
// module that translation made, and leaves the writer's kernel record in
// the compile context.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>

namespace pxc {

class SpvCompileContext;
class SpvToLlvmTranslator;

// True when the writer left a record in the context and the compile's
// error channel holds no error. ErrorText receives the target lookup's
// message. A kernel the writer left unwritten is reported on the channel
// with its reason.
bool compileSpvModuleToPX(SpvCompileContext &Context, SpvToLlvmTranslator &Translator,
                          std::string &ErrorText);

} // namespace pxc
