#version 400 core
// Distance-based patch tessellation.
#define OUT_VERTS 3
#define TESS_LEVEL(p0, p1) \
    mix(1.0, maxLevel, clamp(1.0 - distance(eye, ((p0) + (p1)) * 0.5) / farDist, 0.0, 1.0))

layout(vertices = OUT_VERTS) out;

uniform vec3 eye;
uniform float maxLevel;
uniform float farDist;
in vec3 vPos[];
out vec3 tcPos[];

void main()
{
    tcPos[gl_InvocationID] = vPos[gl_InvocationID];
    if (gl_InvocationID == 0) {
        gl_TessLevelOuter[0] = TESS_LEVEL(vPos[1], vPos[2]);
        gl_TessLevelOuter[1] = TESS_LEVEL(vPos[2], vPos[0]);
        gl_TessLevelOuter[2] = TESS_LEVEL(vPos[0], vPos[1]);
        gl_TessLevelInner[0] = max(gl_TessLevelOuter[0], max(gl_TessLevelOuter[1], gl_TessLevelOuter[2]));
    }
}
