#version 430
out vec4 o;
float odd(int n);

float even(int n)
{
    return n == 0 ? 1.0 : odd(n - 1);
}

float odd(int n)
{
    return n == 0 ? 0.0 : even(n - 1);
}

void main()
{
    o = vec4(even(4));
}
