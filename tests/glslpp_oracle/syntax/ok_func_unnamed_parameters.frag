#version 430
out vec4 o;
float pick(float, float)
{
    return 1.0;
}

void main()
{
    o = vec4(pick(1.0, 2.0));
}
