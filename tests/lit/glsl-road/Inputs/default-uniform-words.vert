#version 430
struct L { vec3 pos; float r; vec2 t[2]; };
uniform float f;
uniform L lights[2];
uniform float g;
void main() { gl_Position = vec4(f, lights[1].t[1].y, lights[0].r, g); }
