// Image queries the steps leave to the translation: levels, samples and
// the level of detail (the size queries become the size intrinsic first).
#version 450
layout(set = 0, binding = 0) uniform sampler2D colourMap;
layout(set = 0, binding = 1) uniform sampler2DArray layers;
layout(set = 0, binding = 2) uniform sampler2DMS multi;
layout(set = 0, binding = 4) uniform sampler1DArray lines;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;
void main() {
  int levels = textureQueryLevels(colourMap);
  int samples = textureSamples(multi);
  vec2 lod = textureQueryLod(layers, uv);
  vec2 lineLod = textureQueryLod(lines, uv.x);
  colour = vec4(levels, samples, lod + lineLod);
}
