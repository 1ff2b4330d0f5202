#version 330
// From 330 on "#line N" numbers the following line N.
#define BASE 100
#define STRING_NO 2
const int a = __LINE__;
#line BASE
const int b = __LINE__;
#line (BASE + 20) (STRING_NO * 2)
const int c = __LINE__;
#line 5
#define WHERE __LINE__
const int d = WHERE;
const int s = __FILE__;
const int e =
    WHERE;

void main()
{
    gl_Position = vec4(float(a + b + c + d + e));
}
