#version 420
uniform float u;
out vec4 o;
void main()
{
    const float l = u;
    const vec3 c = vec3(1.0, 2.0, 3.0);
    const float k[2] = float[2](c.y, c.z);
    o = vec4(l * k[1]);
}
