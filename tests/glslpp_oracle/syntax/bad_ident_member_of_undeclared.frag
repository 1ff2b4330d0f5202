#version 330
struct Light { vec3 colour; };
uniform Light light;
out vec4 o;
void main() {
  o = vec4(light.colour + lamp.colour, 1.0);
}
