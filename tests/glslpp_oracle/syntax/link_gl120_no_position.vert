#version 120
attribute vec4 p;
varying vec4 v;
void main() {
  v = p;
}
