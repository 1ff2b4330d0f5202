#version 410
#extension GL_ARB_enhanced_layouts : require
in vec4 p;
layout(location = 1, component = 2) out double y;
layout(location = 0) out dvec3 w;
out vec4 n;
void main() { gl_Position = p; y = 4.0lf; w = dvec3(1.0lf, 2.0lf, 3.0lf); n = p; }
