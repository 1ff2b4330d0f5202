#version 430
out vec4 o;
void scale(in vec4 v);

void scale(inout vec4 v)
{
    v *= 2.0;
}

void main()
{
    o = vec4(1.0);
}
