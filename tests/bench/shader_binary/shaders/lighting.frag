#version 310 es
// Textured surface lit by four point lights with a Blinn-Phong term, fog
// and a tone curve: a typical material shader.
precision highp float;
struct Light { vec3 position; vec3 colour; float range; };
uniform Lights { Light lights[4]; vec3 ambient; } scene;
uniform sampler2D albedoMap;
uniform sampler2D normalMap;
uniform vec3 eye;
uniform float shininess;
uniform vec4 fogColour;
uniform float fogDensity;
in vec3 worldPosition;
in vec3 worldNormal;
in vec3 worldTangent;
in vec2 texCoord;
layout(location = 0) out vec4 colour;

vec3 surfaceNormal() {
  vec3 n = normalize(worldNormal);
  vec3 t = normalize(worldTangent - n * dot(worldTangent, n));
  vec3 b = cross(n, t);
  vec3 m = texture(normalMap, texCoord).xyz * 2.0 - 1.0;
  return normalize(mat3(t, b, n) * m);
}

float attenuation(float distance, float range) {
  float x = clamp(1.0 - distance / range, 0.0, 1.0);
  return x * x;
}

vec3 shade(Light light, vec3 n, vec3 v, vec3 base) {
  vec3 toLight = light.position - worldPosition;
  float d = length(toLight);
  vec3 l = toLight / max(d, 0.0001);
  vec3 h = normalize(l + v);
  float diffuse = max(dot(n, l), 0.0);
  float specular = pow(max(dot(n, h), 0.0), shininess);
  return (base * diffuse + vec3(specular)) * light.colour * attenuation(d, light.range);
}

vec3 toneMap(vec3 c) { return c / (c + vec3(1.0)); }

void main() {
  vec4 base = texture(albedoMap, texCoord);
  vec3 n = surfaceNormal();
  vec3 v = normalize(eye - worldPosition);
  vec3 lit = scene.ambient * base.rgb;
  for (int i = 0; i < 4; ++i)
    lit += shade(scene.lights[i], n, v, base.rgb);
  float fog = exp(-fogDensity * length(eye - worldPosition));
  vec3 result = mix(fogColour.rgb, toneMap(lit), fog);
  colour = vec4(pow(result, vec3(1.0 / 2.2)), base.a);
}
