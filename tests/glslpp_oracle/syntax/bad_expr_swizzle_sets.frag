#version 120
void main() {
  vec4 v = vec4(1.0);
  vec2 w = v.xg;
  gl_FragColor = w.xyxy;
}
