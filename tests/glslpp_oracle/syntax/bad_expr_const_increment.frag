#version 120
void main() {
  const float c = 1.0;
  c++;
  gl_FragColor = vec4(c);
}
