#version 430
#extension GL_ARB_enhanced_layouts : require
uniform B { layout(align = 16) vec4 a; layout(align = 64) float b; };
