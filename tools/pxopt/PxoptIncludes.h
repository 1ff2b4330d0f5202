// Headers of the passes and analyses listed in PxoptPasses.def.
#pragma once
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/ZYTCostPrinter.h"
