#version 300 es
#extension GL_OVR_multiview : require
layout(num_views = 2) in;
uniform mat4 views[2];
in vec4 p;
void main() { gl_Position = views[gl_ViewID_OVR] * p; }
