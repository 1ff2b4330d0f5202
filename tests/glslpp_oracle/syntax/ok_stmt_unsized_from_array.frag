#version 310 es
precision mediump float;
out vec4 o;
void main()
{
    float b[3];
    float a[] = b;
    o = vec4(a.length());
}
