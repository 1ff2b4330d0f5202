#version 430
out vec4 o;
float sin(int x)
{
    return float(x);
}

void main()
{
    o = vec4(sin(1), sin(1.0), 0.0, 1.0);
}
