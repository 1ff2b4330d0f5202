#version 310 es
#extension GL_OES_sample_variables : enable
precision mediump float;
#define SCALE 2.0
#pragma optimize(off)

// a comment line
layout(location = 0) out vec4 color;   /* a trailing comment */

#ifdef NOPE
float unused;
#else
float used;
#endif
#if defined(FOO)
float foo = FOO;
#endif
#ifndef BAR
float bar;
#endif
#if 0
float a1;
float a2;
float a3;
float a4;
float a5;
float a6;
float a7;
float a8;
float a9;
#endif
void main() {
    color = vec4(SCALE);
	if (color.x > 1.0) { color.y = 0.0; }
}
