#version 310 es
precision highp float;
precision highp sampler2DShadow;

#define PCF_TAPS 3
#define HALF (PCF_TAPS / 2)
#if (PCF_TAPS % 2) == 0
#error PCF_TAPS must be odd
#endif

uniform sampler2DShadow uShadow;
uniform vec2 uTexel;
in vec4 vShadowCoord;
out vec4 fragColor;

float pcf(vec4 coord)
{
    float sum = 0.0;
    for (int y = -HALF; y <= HALF; ++y)
        for (int x = -HALF; x <= HALF; ++x)
            sum += texture(uShadow, coord.xyz + vec3(vec2(x, y) * uTexel, 0.0));
    return sum / float(PCF_TAPS * PCF_TAPS);
}

void main()
{
    fragColor = vec4(vec3(pcf(vShadowCoord)), 1.0);
}
