#version 430
#define TAPS 4
#define WEIGHT 0.25
#define WEIGHT 0.25
const float a = WEIGHT * float(TAPS);
#undef TAPS
#undef NEVER_DEFINED
#define TAPS 8
#undef WEIGHT
#define WEIGHT (1.0 / float(TAPS))
const float b = WEIGHT * float(TAPS);
#ifdef TAPS
const int taps = TAPS;
#endif

layout(location = 0) out vec4 color;

void main()
{
    color = vec4(a, b, float(taps), 1.0);
}
