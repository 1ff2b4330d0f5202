#version 430
layout(std140, align = 16) uniform B { vec4 a; };
