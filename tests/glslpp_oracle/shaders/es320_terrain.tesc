#version 320 es
#define CONTROL_POINTS 4
#define MIN_LEVEL 1.0
#define MAX_LEVEL 64.0
#define LEVEL_FOR(d) clamp(MAX_LEVEL / (d), MIN_LEVEL, MAX_LEVEL)

layout(vertices = CONTROL_POINTS) out;

uniform highp vec3 uEye;
in highp vec3 vPos[];
out highp vec3 tcPos[];

void main()
{
    tcPos[gl_InvocationID] = vPos[gl_InvocationID];
    if (gl_InvocationID == 0) {
        highp float d = distance(uEye, (vPos[0] + vPos[2]) * 0.5);
        gl_TessLevelOuter[0] = LEVEL_FOR(d);
        gl_TessLevelOuter[1] = LEVEL_FOR(d);
        gl_TessLevelOuter[2] = LEVEL_FOR(d);
        gl_TessLevelOuter[3] = LEVEL_FOR(d);
        gl_TessLevelInner[0] = LEVEL_FOR(d);
        gl_TessLevelInner[1] = LEVEL_FOR(d);
    }
}
