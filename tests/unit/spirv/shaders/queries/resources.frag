#version 450
// One resource of each binding class, and an array of subpass inputs.
layout(set = 0, binding = 0) uniform sampler2D combined;
layout(set = 0, binding = 1) uniform sampler plainSampler;
layout(set = 0, binding = 2) uniform texture2D plainTexture;
layout(set = 0, binding = 3) uniform Uniforms { vec4 u; };
layout(set = 0, binding = 4) buffer Storage { vec4 s; };
layout(input_attachment_index = 1, set = 1, binding = 0) uniform subpassInput attachments[3];
layout(location = 0) out vec4 color;
void main() {
  color = texture(combined, vec2(0.0)) + texture(sampler2D(plainTexture, plainSampler), vec2(0.0)) +
          u + s + subpassLoad(attachments[2]);
}
