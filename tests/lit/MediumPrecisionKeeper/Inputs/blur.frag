#version 300 es
precision mediump float;
uniform sampler2D image;
uniform vec2 texel;
uniform float weights[9];
uniform bool horizontal;
in vec2 uv;
out vec4 colour;

void main() {
  vec2 step = horizontal ? vec2(texel.x, 0.0) : vec2(0.0, texel.y);
  vec4 sum = texture(image, uv) * weights[0];
  for (int i = 1; i < 9; ++i) {
    float w = weights[i];
    vec2 off = step * float(i);
    sum += texture(image, uv + off) * w;
    sum += texture(image, uv - off) * w;
  }
  float luma = dot(sum.rgb, vec3(0.299, 0.587, 0.114));
  if (luma > 0.8)
    sum.rgb = mix(sum.rgb, vec3(luma), 0.5);
  else
    sum.rgb = mix(sum.rgb, vec3(luma), 0.25);
  colour = sum / 2.0;
}
