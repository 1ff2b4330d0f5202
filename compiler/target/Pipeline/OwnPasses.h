//===- OwnPasses.h - Every pass of the program's own ----------------------===//
//
// The headers of every pass and printer of PassTable.def.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "builtins/core/BuiltinsWriterPass.h"
#include "builtins/math/DoubleSupportPass.h"
#include "passes/feature/AtomicFuncSupportPass.h"
#include "passes/feature/DuplicateKernelsPass.h"
#include "passes/feature/EnforceOCLAlignmentPass.h"
#include "passes/feature/FilterEmulationForVulkanPass.h"
#include "passes/feature/InlineAnalysisPass.h"
#include "passes/feature/LowerImageStackSlotsPass.h"
#include "passes/feature/RecompilePass.h"
#include "passes/feature/RewriteToAsyncCopyPass.h"
#include "passes/feature/SimplifyOCLLibFunctionsPass.h"
#include "passes/feature/TessControlLoopPass.h"
#include "passes/memory/NewLowerPointerCastsPass.h"
#include "pxwriter/PXWriterPass.h"
#include "pxwriter/PXWriterPreparePass.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Pipeline/PlaceholderPasses.h"
#include "target/Transforms/BreakConstExprPass.h"
#include "target/Transforms/GlobalInfoUpdatePass.h"
#include "target/Transforms/RemoveDeadFunctionsPass.h"
#include "target/Transforms/SamplerIndexPropagationPass.h"
#include "target/Transforms/UnifyFunctionExitNodesWrapperPass.h"
#include "target/ZYTCostPrinter.h"
