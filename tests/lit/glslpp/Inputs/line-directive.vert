#version 330
// A #line directive renumbers what follows; the printed text must carry it.
in vec4 position;
#line 100
uniform mat4 mvp;

void main() {
    gl_Position = mvp * position;
}
