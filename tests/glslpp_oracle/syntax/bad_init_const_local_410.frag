#version 410
uniform float u;
out vec4 o;
void main()
{
    const float l = u;
    o = vec4(l);
}
