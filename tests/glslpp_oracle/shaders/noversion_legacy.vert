// A shader without a #version line: each compiler uses its own default version.
#define SCALE 2.0
attribute vec4 vertex;
uniform mat4 mvp;
varying float version;

void main()
{
    version = float(__VERSION__);
    gl_Position = mvp * (vertex * SCALE);
}
