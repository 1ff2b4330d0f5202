#version 310 es
precision mediump float;
uniform float u;
out vec4 o;
void main()
{
    switch (int(u)) {
    case 0: o = vec4(0.0); break;
    default: o = vec4(1.0); break;
    }
}
