#version 430
out vec4 o;
vec4 shade(vec3 n);

float shade(vec3 n)
{
    return n.x;
}

void main()
{
    o = vec4(1.0);
}
