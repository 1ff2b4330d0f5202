//===- SPIRImport.h - SPIR 1.2 and SPIR-V modules into our form -*- C++ -*-===//
//
// Programs compiled by another front end arrive as SPIR 1.2 bitcode or as
// SPIR-V, which the reader turns into a SPIR-like module. importSPIRModule
// checks the module's profile, moves the SPIR 1.2 kernel description into
// calling conventions and function metadata, rewrites what the compiler
// cannot take as it is (printf's double conversions, frem, sampler
// initialisers, private strings) and rejects functions whose types the
// target cannot hold.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "ocl_compiler.h"

#include <memory>

namespace llvm {
class LLVMContext;
class Module;
class Type;
} // namespace llvm

namespace pxc {
namespace ocl {

class OCLBuildLog;

// True when the module is usable. Every message goes to the log, also on
// success.
bool importSPIRModule(llvm::Module &M, OCLBuildLog &Log, const OCLBuildRequest &Request);

// False when the type is, or holds, an integer or a floating-point type
// wider than 64 bits.
bool isTypeSupported(llvm::Type *T);

// Reads the request's SPIR-V words into a module of Context, with the
// request's specialisation constants. Null, with a line in the log, when
// the words are malformed or the reader refuses them.
std::unique_ptr<llvm::Module> readSPIRVModule(llvm::LLVMContext &Context,
                                              const OCLBuildRequest &Request, OCLBuildLog &Log);

// Renumbers the memory-order and memory-scope operands of the atomic,
// fence and scoped barrier calls from the SPIR-V reader's numbering to the
// compiler's.
void renumberSPIRVAtomicOperands(llvm::Module &M);

} // namespace ocl
} // namespace pxc
