#version 430
// Nested function-like macros, arguments across lines and self reference.
#define MIN2(a, b) min(a, b)
#define MIN3(a, b, c) MIN2(MIN2(a, b), c)
#define CALL(f, args) f args
#define IDX(x, y) ((y) * WIDTH + (x))
#define WIDTH 256
#define HEIGHT WIDTH
#define blur blur
#define EMPTY
#define PAIR(a, b) a, b

layout(local_size_x = 16, local_size_y = 16) in;
layout(std430, binding = 0) buffer Data { float values[]; };

float blur(uint x, uint y)
{
    return MIN3(values[IDX(x, y)],
                values[IDX(x + 1u,
                           y)],
                values[IDX(x, y + 1u)]) EMPTY;
}

void main()
{
    uvec2 p = gl_GlobalInvocationID.xy;
    if (p.x + 1u >= uint(WIDTH) || p.y + 1u >= uint(HEIGHT))
        return;
    values[IDX(p.x, p.y)] = CALL(blur, (p.x, p.y)) + max(PAIR(0.0, 1.0));
}
