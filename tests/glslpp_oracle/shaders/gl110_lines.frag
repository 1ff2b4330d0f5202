#version 110
// Line numbers: before version 330 "#line N" numbers the following line N+1.
uniform sampler2D tex;
varying float fogFactor;

const float lineA = float(__LINE__);
#line 50
const float lineB = float(__LINE__);
#line 10 3
const float lineC = float(__LINE__);

void main()
{
    vec4 c = texture2D(tex, gl_TexCoord[0].st) * gl_Color;
    gl_FragColor = mix(gl_Fog.color, c, fogFactor) + vec4(lineA, lineB, lineC, float(__VERSION__)) * 0.0;
}
