#version 300 es
precision mediump float;
uniform mediump sampler2D s;
in highp vec2 c;
out vec4 o;
void main() {
  if (c.x > 0.5) {
    o = texture(s, c);
  } else {
    o = texture(s, c * 2.0) + vec4(dFdx(c.x));
  }
}
