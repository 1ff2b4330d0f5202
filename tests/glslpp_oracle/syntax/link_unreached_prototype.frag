#version 430
out vec4 o;
vec4 shade(vec3 n);
vec4 unused(vec3 n)
{
    return shade(n);
}

void main()
{
    o = vec4(1.0);
}
