#version 310 es
precision mediump float;
const int K = 3;
void main()
{
    int i = 1;
    switch (i) { case (1 << K) | 1: break; case 9: break; }
}
