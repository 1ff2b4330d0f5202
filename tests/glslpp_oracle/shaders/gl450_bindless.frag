#version 450
#extension GL_ARB_bindless_texture : enable
// Material sampling from a table of texture handles.
#define MATERIALS 32
layout(std140, binding = 1) uniform Materials { sampler2D albedo[MATERIALS]; };
layout(location = 0) in vec2 uv;
layout(location = 1) flat in int material;
layout(location = 0) out vec4 color;

void main()
{
    color = texture(albedo[material % MATERIALS], uv);
}
