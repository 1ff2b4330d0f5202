#version 430
out vec4 o;
vec4 shade(vec3 n);

void main()
{
    o = shade(vec3(1.0));
}
