#version 300 es
precision highp float;
#pragma optimize(on)
#pragma debug(off)

#define EXPOSURE 1.25
#define GAMMA 2.2
#define ACES(x) clamp(((x) * (2.51 * (x) + 0.03)) / ((x) * (2.43 * (x) + 0.59) + 0.14), 0.0, 1.0)
#define TONEMAP(c) ACES((c) * EXPOSURE)

uniform sampler2D uHdr;
in vec2 vUv;
layout(location = 0) out vec4 outColor;

const int firstLine = __LINE__;
#line 200
const int movedLine = __LINE__;

void main()
{
    vec3 hdr = texture(uHdr, vUv).rgb;
    vec3 ldr = TONEMAP(hdr);
    outColor = vec4(pow(ldr, vec3(1.0 / GAMMA)), 1.0);
}
