#version 130
uniform int a, b;
uniform bool p, q;
void main() {
  int c = (a << 2) | (b >> 1) & 3 ^ ~a % 5;
  c <<= 1; c >>= 1; c &= 7; c |= 8; c ^= 1; c %= 3;
  bool r = !(p ^^ q) && (p || q) && a != b && a <= b;
  vec4 v = vec4(1.0).wzyx; v.xy *= 2.0; v /= 3.0; v -= v; v += -v;
  gl_FragColor = r ? v : vec4(float(c), v.x++, --v.y, +v.z);
}
