#version 430
#extension GL_ARB_enhanced_layouts : require
layout(std140, align = 12) uniform B { vec4 a; };
layout(shared, align = 16) uniform C { vec4 c; };
layout(std430, align = 32) buffer D { vec4 d; };
