#version 430
out vec4 o;
uniform float gain;

float gain(float x)
{
    return x;
}

void main()
{
    o = vec4(1.0);
}
