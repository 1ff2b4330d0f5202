#version 310 es
precision mediump float;
uniform vec2 v;
out vec4 o;
void main()
{
    if (length(v))
        o = vec4(1.0);
}
