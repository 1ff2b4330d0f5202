#version 420
uniform float f;
uniform vec4 v;
out vec4 colour;
void main() {
  vec2 a = f.xx;
  vec4 b = v.stpq + v.rgba + v.wzyx;
  b.xy = a;
  b.zw += v.ar;
  colour = b;
}
