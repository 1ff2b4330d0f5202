#version 110
void main() {
  else gl_FragColor = vec4(1.0);
}
