// Headers of the passes and analyses listed in PxoptPasses.def.
#pragma once
#include "target/ZYTCostPrinter.h"
