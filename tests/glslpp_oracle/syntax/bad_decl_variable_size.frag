#version 310 es
precision mediump float;
void main()
{
    int n = 2;
    float a[n];
}
