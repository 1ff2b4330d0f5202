/*
 * Checks that a CompileErrorChannel built on an LLVMContext gathers the errors raised on that
 * context, whether they come through reportCompileError or through LLVM's own diagnose. The
 * channel's lifetime bounds the collection: get finds it while it lives, and a nested channel
 * takes the reports until its scope closes.
 */
#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/DiagnosticInfo.h"
#include "llvm/IR/DiagnosticPrinter.h"
#include "llvm/IR/LLVMContext.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace pxc;

namespace {

TEST(CompileErrorChannel, CollectsErrorsOfItsContextOnly) {
  LLVMContext A, B;
  CompileErrorChannel Channel(A);
  EXPECT_EQ(CompileErrorChannel::get(A), &Channel);
  EXPECT_EQ(CompileErrorChannel::get(B), nullptr);

  reportCompileError(A, msg::UnknownAddressSpace);
  reportCompileError(A, msg::OpenCLRecursion);
  ASSERT_TRUE(Channel.hasErrors());
  EXPECT_EQ(Channel.firstError(), "Unknown address space.");
  EXPECT_EQ(Channel.errors().size(), 2u);
  // text() puts each error on its own line behind an "error: " prefix, in the order of the
  // reports, while firstError() returns the bare message.
  EXPECT_EQ(Channel.text(), "error: Unknown address space.\n"
                            "error: Function recursion is not allowed in OpenCL\n");
}

TEST(CompileErrorChannel, LLVMDiagnosticErrorsDoNotEndTheProcess) {
  LLVMContext Ctx;
  {
    CompileErrorChannel Channel(Ctx);
    // Without a handler LLVM prints this and calls exit(1).
    Ctx.diagnose(DiagnosticInfoInlineAsm("inline asm is not supported", DS_Error));
    Ctx.diagnose(DiagnosticInfoInlineAsm("just so you know", DS_Warning));
    EXPECT_EQ(Channel.firstError(), "inline asm is not supported");
    ASSERT_EQ(Channel.warnings().size(), 1u);
    EXPECT_EQ(Channel.warnings()[0], "just so you know");
  }
  // The previous handler is back once the channel is gone.
  EXPECT_EQ(CompileErrorChannel::get(Ctx), nullptr);
}

TEST(CompileErrorChannel, ChannelsNest) {
  LLVMContext Ctx;
  CompileErrorChannel Outer(Ctx);
  {
    CompileErrorChannel Inner(Ctx);
    reportCompileError(Ctx, msg::OutOfMemory);
    EXPECT_TRUE(Inner.hasErrors());
  }
  // Inner alone took the OutOfMemory report. Outer receives again only because Inner's destruction
  // put it back as the context's handler.
  EXPECT_FALSE(Outer.hasErrors());
  reportCompileError(Ctx, msg::DynamicAllocation);
  EXPECT_EQ(Outer.firstError(), "Dynamic allocations are not supported.");
}

} // namespace
