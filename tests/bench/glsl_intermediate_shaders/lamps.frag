#version 430
in vec2 texCoord;
layout(binding = 0) uniform sampler2D albedo;
struct Lamp { vec4 direction; vec4 colour; };
layout(std140, binding = 1) uniform Lamps { Lamp lamps[3]; int count; };
layout(location = 0) out vec4 colour;
void main() {
  vec3 sum = vec3(0.1);
  for (int i = 0; i < count; ++i)
    sum += max(lamps[i].direction.z, 0.0) * lamps[i].colour.rgb;
  colour = vec4(sum, 1.0) * texture(albedo, texCoord) + gl_FragCoord * 0.0;
}
