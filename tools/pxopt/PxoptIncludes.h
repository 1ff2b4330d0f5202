// Headers of the passes and analyses listed in PxoptPasses.def.
#pragma once
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/ZYTCostPrinter.h"
#include "target/Transforms/BreakConstExprPass.h"
#include "target/Transforms/GlobalInfoUpdatePass.h"
#include "target/Transforms/RemoveDeadFunctionsPass.h"
#include "target/Transforms/SamplerIndexPropagationPass.h"
#include "target/Transforms/UnifyFunctionExitNodesWrapperPass.h"
