#version 300 es
#pragma STDGL invariant(all)
#pragma optimize(off)
// Depth pre-pass and main pass must produce identical positions.
#define TRANSFORM(m, p) ((m) * vec4((p), 1.0))

uniform mat4 uMvp;
in vec3 aPos;

void main()
{
    gl_Position = TRANSFORM(uMvp, aPos);
}
