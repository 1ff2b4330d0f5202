#version 310 es
precision mediump float;
void main()
{
    int i = 1;
    switch (i) { case i: break; }
}
