#version 330 core
// G-buffer write with a packed normal.
#define ENCODE_NORMAL(n) (normalize(n) * 0.5 + 0.5)
#define GBUFFER_OUT(loc, type, name) \
    layout(location = loc) out type name

GBUFFER_OUT(0, vec4, gAlbedo);
GBUFFER_OUT(1, vec4, gNormal);
GBUFFER_OUT(2, vec2, gMaterial);

in vec3 vNormal;
in vec2 vUv;
uniform sampler2D uAlbedo;
uniform float uRough\
ness;
uniform float uMetal;

void main()
{
    gAlbedo = texture(uAlbedo, vUv);
    gNormal = vec4(ENCODE_NORMAL(vNormal), 1.0);
    gMaterial = vec2(uRoughness, uMetal);
}
