// TIDE511 decoder core (product 0x5110, command kinds 45 to 58).
#pragma once

#include "register_table.h"

CMD_LAYER_DECLARE_CORE_ENTRIES(tide511);
