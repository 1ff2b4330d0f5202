#version 430
out vec4 o;
void main()
{
    float a[] = float[3](1.0, 2.0, 3.0);
    float b[2][] = float[2][3](float[3](1.0, 2.0, 3.0), float[3](4.0, 5.0, 6.0));
    float c[][3] = b;
    o = vec4(a.length() + b[1].length() + c.length());
}
