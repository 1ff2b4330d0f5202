#version 400 core
layout(triangles, equal_spacing, cw) in;

// Barycentric interpolation of the three patch corners.
#define INTERP3(a, b, c) (gl_TessCoord.x * (a) + gl_TessCoord.y * (b) + gl_TessCoord.z * (c))

uniform mat4 viewProj;
uniform sampler2D displacement;
in vec3 tcPos[];
out vec3 tePos;

void main()
{
    tePos = INTERP3(tcPos[0], tcPos[1], tcPos[2]);
    tePos.y += texture(displacement, tePos.xz).r;
    gl_Position = viewProj * vec4(tePos, 1.0);
}
