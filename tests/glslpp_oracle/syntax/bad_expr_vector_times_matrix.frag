#version 120
uniform mat3x2 m;
uniform vec3 v;
void main() {
  vec2 a = m * v;
  vec2 b = v * m;
  gl_FragColor = vec4(a, b);
}
