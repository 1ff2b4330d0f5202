#version 120
void main() {
  vec2 v = vec2(1.0);
  float f = v.z;
  gl_FragColor = vec4(f);
}
