#version 430
const ivec3 V = ivec3(1, 2, 5);
float a[V.z];
out vec4 o;
void main()
{
    o = vec4(a[5]);
}
