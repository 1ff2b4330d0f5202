#version 310 es
/* Comments everywhere: between tokens, in directives and in macro arguments. */
precision /* inline */ mediump float;
#define /* name follows */ BLEND(a, /* b */ b) mix(a, b, 0.5) // trailing
#if /* comment in condition */ 1 // always
#define ENABLED 1
#endif /* after endif */

uniform vec4 uA; // first
uniform vec4 uB; /* second,
                    spanning lines */ uniform vec4 uC;
out vec4 color;

void main()
{
    color = BLEND(uA /* left */, // right on next line
                  uB) + uC * float(ENABLED);
}
