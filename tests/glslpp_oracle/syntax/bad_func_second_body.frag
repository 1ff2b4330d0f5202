#version 430
out vec4 o;
float luma(vec3 c)
{
    return dot(c, vec3(0.299, 0.587, 0.114));
}

float luma(vec3 c)
{
    return c.g;
}

void main()
{
    o = vec4(luma(vec3(1.0)));
}
