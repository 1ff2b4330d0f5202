#version 120
// Token pasting is only available from desktop 130 on.
#define DECLARE(type, name) uniform type u_##name
#define ATTR(n) attribute vec4 n

DECLARE(mat4, mvp);
ATTR(position);

void main()
{
    gl_Position = u_mvp * position;
}
