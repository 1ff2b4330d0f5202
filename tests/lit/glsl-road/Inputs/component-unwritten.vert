#version 410
#extension GL_ARB_enhanced_layouts : require
layout(location = 0, component = 1) out float b;
layout(location = 0, component = 2) out vec2 c;
layout(location = 1) out float d;
layout(location = 1, component = 1) out float e;
void main() { c = vec2(1.0); e = 2.0; gl_Position = vec4(0.0); }
