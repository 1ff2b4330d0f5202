#version 420
#extension GL_ARB_shader_image_load_store : enable
#define IMAGE_UNIT(n) layout(binding = n, r32ui)

IMAGE_UNIT(0) coherent uniform uimage2D counters;
layout(early_fragment_tests) in;
out vec4 color;

#define ACCUMULATE(img, p) imageAtomicAdd(img, ivec2(p), 1u)

void main()
{
    uint n = ACCUMULATE(counters, gl_FragCoord.xy);
    color = vec4(float(n) / 255.0);
}
