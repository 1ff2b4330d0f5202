#version 330
// Compound operators and literals pass through unchanged.
#define MASK 0xFFu
#define SHIFT 3
#define NEG(x) (-(x))

uniform uint bits;
uniform int count;
out vec4 color;

void main()
{
    uint b = bits;
    b <<= SHIFT;
    b >>= 1u;
    b &= MASK;
    b |= 0x100u;
    b ^= 07u;
    int c = count;
    c += 2; c -= 1; c *= 3; c /= 2; c %= 5;
    c = c++ + ++c - c-- - --c;
    bool t = (c <= 3 && c >= -1) || (c != 0 ^^ b == 0u);
    float f = NEG(1.5e-3) + .5 + 2.f + 1e2;
    color = vec4(float(b), float(c), t ? f : -f, 1.0);
}
