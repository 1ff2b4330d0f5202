#version 130
#define LEVEL 3
#define FEATURE_A
#define BITS 0x0C

#if LEVEL > 2 && defined(FEATURE_A)
#  if (BITS & 4) != 0
#    define MODE 1
#  elif (BITS & 8) != 0
#    define MODE 2
#  else
#    define MODE 3
#  endif
#elif LEVEL == 2
#  define MODE 4
#else
#  define MODE 5
#endif

#if !defined FEATURE_B || (LEVEL << 2) == 12 || (-1 >> 1) == -1
#  define HAS_B_FALLBACK 1
#endif

#ifndef HAS_B_FALLBACK
#error fallback expected
#endif

#if 0
this text is never compiled: #bogus directives are ignored here
#if 1 +
#endif
#endif

#if (7 / 2) * 2 + 7 % 2 == 7 && ~0 == -1 && (1 ^ 3) == 2 && (6 | 1) == 7
#define ARITH_OK 1
#else
#define ARITH_OK 0
#endif

out vec4 result;

void main()
{
    result = vec4(float(MODE), float(HAS_B_FALLBACK), float(ARITH_OK), float(LEVEL));
}
