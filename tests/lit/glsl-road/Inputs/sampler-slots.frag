#version 430
// Unused samplers declared before the used ones, an unused array, a
// structure the code reads one sampler of, and a sampler used only in
// dead code.
struct L { sampler2D t; float f; sampler2D u; };
layout(binding = 3) uniform sampler2D a;
uniform sampler2D unusedArray[3];
uniform L ls[2];
layout(binding = 1) uniform sampler2D b;
const bool useDetail = false;
uniform sampler2D detail;
uniform samplerCube sky[2];
out vec4 o;
in vec3 dir;
void main() {
  o = texture(b, dir.xy) + texture(ls[1].u, dir.xy) + texture(sky[1], dir);
  if (useDetail)
    o += texture(detail, dir.xy);
}
