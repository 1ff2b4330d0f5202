#version 430
out vec4 o;
float weight(float d)
{
    d = d * d;
}

void main()
{
    o = vec4(weight(2.0));
}
