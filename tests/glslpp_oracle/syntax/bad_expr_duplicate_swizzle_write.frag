#version 120
void main() {
  vec2 v = vec2(1.0);
  v.xx += vec2(1.0);
  gl_FragColor = v.xyxy;
}
