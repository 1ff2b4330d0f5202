// Register unions of the two TIDE6 encoder cores: word k of a union is row k
// of its command's program in tide6_programs.h.
#pragma once

#include <cstdint>

union TIDE627_ENC_SET_PARAM_STRUCT_U {
  uint32_t words[111];
};
union TIDE627_ENC_PIC_STRUCT_U {
  uint32_t words[36];
};
union TIDE627_QUERY_ENC_GET_RESULT_STRUCT_U {
  uint32_t words[64];
};
union TIDE627_SET_FB_STRUCT_U {
  uint32_t words[107];
};

union TIDE677_ENC_SET_PARAM_STRUCT_U {
  uint32_t words[113];
};
union TIDE677_ENC_PIC_STRUCT_U {
  uint32_t words[41];
};
union TIDE677_QUERY_ENC_GET_RESULT_STRUCT_U {
  uint32_t words[56];
};
union TIDE677_SET_FB_STRUCT_U {
  uint32_t words[139];
};
