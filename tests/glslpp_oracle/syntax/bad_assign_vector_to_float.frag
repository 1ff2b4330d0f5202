#version 410
out vec4 o;
void main()
{
    vec3 v = vec3(1.0);
    float f = v;
    o = vec4(f);
}
