#version 150 compatibility
#ifdef GL_compatibility_profile
#define POSITION gl_Vertex
#else
in vec4 position;
#define POSITION position
#endif

uniform mat4 mvp;
out vec4 color;

void main()
{
    color = gl_Color;
    gl_Position = mvp * POSITION;
}
