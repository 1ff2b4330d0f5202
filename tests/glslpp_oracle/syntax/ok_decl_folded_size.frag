#version 310 es
precision mediump float;
const int K = 2;
out vec4 o;
void main()
{
    float a[K * 2 - 1];
    a[2] = 1.0;
    o = vec4(a[2]);
}
