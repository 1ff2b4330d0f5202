#version 330
// Screenshots go to C:\captures\
uniform sampler2D frame;
in vec2 uv;
out vec4 color;

void main()
{
    color = texture(frame, uv); // sampled as is \
    color.a = 1.0;
}
