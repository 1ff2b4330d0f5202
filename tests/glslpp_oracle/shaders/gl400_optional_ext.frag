#version 400
// Uses a vendor extension when the compiler offers it, a fallback otherwise.
#extension GL_AMD_shader_trinary_minmax : enable
#extension GL_ARB_shading_language_420pack : enable

#ifdef GL_AMD_shader_trinary_minmax
#define MAX3(a, b, c) max3(a, b, c)
#else
#define MAX3(a, b, c) max(a, max(b, c))
#endif

uniform sampler2D image;
in vec2 uv;
out vec4 color;

void main()
{
    vec3 c = texture(image, uv).rgb;
    float peak = MAX3(c.r, c.g, c.b);
    color = vec4(c / max(peak, 1e-4), 1.0);
}
