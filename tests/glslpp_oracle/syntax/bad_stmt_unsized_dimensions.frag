#version 310 es
precision mediump float;
void main()
{
    float b[3][2];
    float a[] = b;
}
