#version 430
out vec4 o;
void main(float x)
{
    o = vec4(1.0);
}
