// Headers that nearly every compiler test includes, precompiled once: the
// library's own set, the pass builder, the IR parser and GoogleTest.
#include "pch/LLVMPrecompiled.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>
