/*
 * Gathers the errors and warnings raised on an LLVMContext into two string lists. A static handler
 * is installed with the channel as its context pointer, so LLVM's own diagnostics and direct
 * reports meet in the same lists, and the channel can be found again from the context alone.
 */
#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/DiagnosticInfo.h"
#include "llvm/IR/DiagnosticPrinter.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace pxc {

CompileErrorChannel::CompileErrorChannel(LLVMContext &C)
    : Ctx(C), PreviousContext(C.getDiagnosticContext()),
      PreviousCallback(C.getDiagnosticHandlerCallBack()) {
  // The context holds a raw pointer to this object, and the destructor uses the context, which
  // must therefore outlive the channel.
  Ctx.setDiagnosticHandlerCallBack(&CompileErrorChannel::handleDiagnostic, this);
}

CompileErrorChannel::~CompileErrorChannel() {
  // Nested channels must end in reverse order, or this would reinstall a channel already
  // destroyed.
  Ctx.setDiagnosticHandlerCallBack(PreviousCallback, PreviousContext);
}

CompileErrorChannel *CompileErrorChannel::get(LLVMContext &Ctx) {
  // The handler's address acts as a type tag: only when it matches is the void pointer known to be
  // a channel.
  if (Ctx.getDiagnosticHandlerCallBack() != &CompileErrorChannel::handleDiagnostic)
    return nullptr;
  return static_cast<CompileErrorChannel *>(Ctx.getDiagnosticContext());
}

void CompileErrorChannel::reportError(const Twine &Message) { Errors.push_back(Message.str()); }

void CompileErrorChannel::reportWarning(const Twine &Message) { Warnings.push_back(Message.str()); }

std::string CompileErrorChannel::text() const {
  std::string Out;
  for (const std::string &E : Errors)
    Out += "error: " + E + "\n";
  for (const std::string &W : Warnings)
    Out += "warning: " + W + "\n";
  return Out;
}

void CompileErrorChannel::handleDiagnostic(const DiagnosticInfo &Info, void *Channel) {
  auto *Self = static_cast<CompileErrorChannel *>(Channel);
  std::string Text;
  raw_string_ostream OS(Text);
  DiagnosticPrinterRawOStream DP(OS);
  Info.print(DP);
  OS.flush();
  switch (Info.getSeverity()) {
  case DS_Error:
    Self->reportError(Text);
    break;
  case DS_Warning:
    Self->reportWarning(Text);
    break;
  // Dropped, so they neither count as errors nor show up in text().
  case DS_Remark:
  case DS_Note:
    break;
  }
}

void reportCompileError(LLVMContext &Ctx, const Twine &Message) {
  if (CompileErrorChannel *Channel = CompileErrorChannel::get(Ctx)) {
    Channel->reportError(Message);
    return;
  }
  errs() << "error: " << Message << "\n";
}

bool hasCompileErrors(llvm::LLVMContext &Ctx) {
  const CompileErrorChannel *Channel = CompileErrorChannel::get(Ctx);
  return Channel && Channel->hasErrors();
}

} // namespace pxc
