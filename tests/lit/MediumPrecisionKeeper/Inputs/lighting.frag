#version 300 es
precision mediump float;
uniform sampler2D albedo;
uniform sampler2D normals;
uniform vec3 lightPos[4];
uniform vec3 lightColour[4];
uniform vec3 eye;
uniform float shininess;
in vec3 worldPos;
in vec2 uv;
out vec4 colour;

vec3 shade(vec3 n, vec3 v, vec3 l, vec3 c) {
  float d = max(dot(n, l), 0.0);
  vec3 h = normalize(l + v);
  float s = pow(max(dot(n, h), 0.0), shininess);
  return c * (d + s);
}

void main() {
  vec3 base = texture(albedo, uv).rgb;
  vec3 n = normalize(texture(normals, uv).xyz * 2.0 - 1.0);
  vec3 v = normalize(eye - worldPos);
  vec3 sum = vec3(0.0);
  for (int i = 0; i < 4; ++i) {
    vec3 toLight = lightPos[i] - worldPos;
    float dist = length(toLight);
    float fall = 1.0 / (1.0 + 0.09 * dist + 0.032 * dist * dist);
    sum += shade(n, v, toLight / dist, lightColour[i]) * fall;
  }
  vec3 mapped = sum * base / (sum * base + vec3(1.0));
  colour = vec4(pow(mapped, vec3(1.0 / 2.2)), 1.0);
}
