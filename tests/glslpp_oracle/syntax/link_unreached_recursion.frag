#version 430
out vec4 o;
float countdown(float x)
{
    return x > 0.0 ? countdown(x - 1.0) : 0.0;
}

void main()
{
    o = vec4(1.0);
}
