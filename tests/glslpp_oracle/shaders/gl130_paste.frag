#version 130
// Token pasting builds per-channel uniform names.
#define CHANNEL(n) uniform sampler2D channel##n; uniform vec2 channel##n##Size
#define SAMPLE(n, uv) texture(channel##n, (uv) / channel##n##Size)
#define SWIZZLE(v, a, b) v.a##b

CHANNEL(0);
CHANNEL(1);

in vec2 uv;
out vec4 color;

void main()
{
    vec4 a = SAMPLE(0, uv);
    vec4 b = SAMPLE(1, uv);
    color = vec4(SWIZZLE(a, x, y), SWIZZLE(b, z, w));
}
