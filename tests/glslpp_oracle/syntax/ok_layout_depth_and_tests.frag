#version 420
#extension GL_EXT_conservative_depth : enable
layout(early_fragment_tests) in;
layout(depth_greater) out float gl_FragDepth;
layout(origin_upper_left, pixel_center_integer) in vec4 gl_FragCoord;
void main() { gl_FragDepth = gl_FragCoord.z; }
