#version 310 es
precision mediump float;
const int K = 2;
void main()
{
    float a[K + 1];
    a[3] = 1.0;
}
