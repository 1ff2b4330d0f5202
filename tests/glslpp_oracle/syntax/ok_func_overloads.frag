#version 430
out vec4 o;
float luma(vec3 c);

float luma(vec4 c)
{
    return luma(c.rgb) * c.a;
}

float luma(vec3 c)
{
    return dot(c, vec3(0.299, 0.587, 0.114));
}

int luma(ivec3 c)
{
    return c.g;
}

void main()
{
    o = vec4(luma(vec4(1.0)), luma(vec3(0.5)), float(luma(ivec3(1))), 1.0);
}
