#version 150
#extension GL_ARB_shading_language_420pack : enable
// With the 420pack extension enabled, line continuation works before 330.
#define TINT(c) \
    vec4((c).rgb * tint, (c).a)

uniform vec3 tint;
uniform sampler2D image;
in vec2 texCoord;
out vec4 fragColor;

void main()
{
    fragColor = TINT(texture(image, \
texCoord));
}
