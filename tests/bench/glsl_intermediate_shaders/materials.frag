#version 310 es
precision highp float;
struct Surface { vec4 tint; mediump sampler2D map; };
struct Material { float gloss; Surface base; Surface detail; };
uniform Material material;
in vec2 uv;
layout(location = 0) out vec4 colour;
vec4 shade(Surface s) { return texture(s.map, uv) * s.tint; }
void main() { colour = (shade(material.base) + shade(material.detail)) * material.gloss; }
