#version 310 es
precision mediump float;
const int K = 3;
out vec4 o;
void main()
{
    int i = 1;
    switch (i) { case K + 1: break; case K - 1: break; case ~K: break; }
    const float x = 2.0 * 3.0 + 1.0;
    const bool b = !(K == 3) || K < 2;
    float y = b ? -x : x;
    o = vec4(y, float(K << 2), float(K / 2), 1.0);
}
