#version 410
#extension GL_ARB_enhanced_layouts : require
layout(location = 1) centroid in float i;
layout(location = 1, component = 1) centroid in float f;
layout(location = 2) flat in int j;
layout(location = 2, component = 2) flat in int k;
out vec4 o;
void main() { o = vec4(f + i + float(j + k)); }
