#version 310 es
precision mediump float;
void main()
{
    float f = 0.0;
    switch (f) { case 1: break; }
}
