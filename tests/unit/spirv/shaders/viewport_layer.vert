#version 450
#extension GL_ARB_shader_viewport_layer_array : require
// A vertex shader choosing the viewport: its entry point lists the variable.
void main() {
  gl_Position = vec4(1.0);
  gl_ViewportIndex = 2;
}
