#version 450
// Transform feedback: a captured output, a plain one, and a block whose
// member carries the offset while the block names the buffer.
layout(location = 0, xfb_buffer = 0, xfb_offset = 0, xfb_stride = 16) out vec4 captured;
layout(location = 1) out vec4 plain;
layout(location = 2, xfb_buffer = 1, xfb_stride = 16) out Block {
  layout(xfb_offset = 0) vec4 m;
} blk;
void main() {
  captured = vec4(1.0);
  plain = vec4(2.0);
  blk.m = vec4(3.0);
  gl_Position = vec4(0.0);
}
