//===- OwnPasses.h - Every pass of the program's own ----------------------===//
#pragma once

#include "builtins/math/DoubleSupportPass.h"
#include "passes/feature/EnforceOCLAlignmentPass.h"
#include "passes/feature/FilterEmulationForVulkanPass.h"
#include "passes/feature/InlineAnalysisPass.h"
#include "passes/feature/RewriteToAsyncCopyPass.h"
#include "passes/feature/TessControlLoopPass.h"
#include "target/Pipeline/GLSLHWErratumWorkAroundPass.h"
#include "target/Pipeline/PlaceholderPasses.h"
#include "target/Transforms/BreakConstExprPass.h"
#include "target/Transforms/GlobalInfoUpdatePass.h"
#include "target/Transforms/RemoveDeadFunctionsPass.h"
#include "target/Transforms/SamplerIndexPropagationPass.h"
#include "target/Transforms/UnifyFunctionExitNodesWrapperPass.h"
