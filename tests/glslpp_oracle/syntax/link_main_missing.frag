#version 430
out vec4 o;
vec4 shade(vec3 n)
{
    return vec4(n, 1.0);
}
