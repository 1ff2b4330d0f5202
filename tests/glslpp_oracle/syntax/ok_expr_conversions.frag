#version 120
uniform mat3x2 m;
uniform vec3 v3;
uniform vec2 v2;
uniform int i;
uniform ivec3 iv;
uniform bool c;
void main() {
  vec2 a = m * v3;
  vec3 b = v2 * m;
  vec3 d = iv * 2.0;
  float e = c ? i : 1.5;
  float f = float(i) + i * 0.5;
  gl_FragColor = vec4(a, b.x + d.y + e + f, 1.0);
}
