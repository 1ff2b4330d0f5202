#version 430
void main()
{
    float c[3][2];
    float a[][3] = c;
}
