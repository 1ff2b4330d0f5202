#version 450
layout(location = 0) in vec3 color;
layout(location = 1) flat in int material;
layout(location = 0) out vec4 fragColor;
layout(set = 0, binding = 1) uniform sampler2D albedo;
layout(set = 0, binding = 2) uniform sampler2DShadow shadow;
layout(set = 0, binding = 3, rgba8) uniform readonly image2D mask;

vec3 tint(vec3 c, int m) {
  switch (m) {
  case 0: return c;
  case 1: return c.bgr;
  case 7: return vec3(1.0) - c;
  default: return c * 0.5;
  }
}

void main() {
  vec4 texel = texture(albedo, color.xy) + textureLod(albedo, color.yz, 2.0);
  texel += textureGradOffset(albedo, color.xy, vec2(0.1), vec2(0.2), ivec2(1, -1));
  float lit = texture(shadow, color);
  vec4 m = imageLoad(mask, ivec2(gl_FragCoord.xy));
  if (m.a < 0.5)
    discard;
  fragColor = vec4(tint(texel.rgb * lit, material), texel.a);
}
