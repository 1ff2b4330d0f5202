#version 330
uniform float scale;
out vec4 o;
float weight(float x) { return x * scale; }
void main() {
  float sin = 0.5;
  float scale = weight(sin);
  {
    float sin = scale * 2.0;
    o = vec4(sin);
  }
  o.x += sin + cos(scale);
}
