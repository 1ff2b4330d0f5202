#version 110
struct Light { vec3 colour; float power; };
uniform Light light;
void main() { Light l = Light(vec3(1.0), 2.0); gl_FragColor = vec4(l.colour * light.power, 1.0); }
