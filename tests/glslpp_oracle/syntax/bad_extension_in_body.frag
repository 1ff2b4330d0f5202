#version 110
void main() {
#extension GL_ARB_texture_rectangle : enable
  gl_FragColor = vec4(1.0);
}
