#version 310 es
precision mediump float;
uniform int u;
out vec4 o;
void main()
{
    switch (u) {
    o = vec4(0.0);
    case 1: o = vec4(1.0); break;
    }
}
