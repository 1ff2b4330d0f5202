#version 320 es
layout(quads, fractional_odd_spacing, ccw) in;

#define BILERP(p, uv) mix(mix((p)[0], (p)[1], (uv).x), \
                          mix((p)[3], (p)[2], (uv).x), (uv).y)

uniform sampler2D uHeight;
uniform highp mat4 uViewProj;
in highp vec3 tcPos[];

void main()
{
    highp vec3 p = BILERP(tcPos, gl_TessCoord);
    p.y += texture(uHeight, p.xz * 0.01).r * 20.0;
    gl_Position = uViewProj * vec4(p, 1.0);
}
