#version 450
#extension GL_EXT_buffer_reference : require
// A buffer-reference struct that points to itself.
layout(local_size_x = 1) in;
layout(buffer_reference) buffer Node;
layout(buffer_reference, std430) buffer Node {
  Node next;
  float value;
};
layout(push_constant) uniform Head { Node first; };
void main() { first.next.value = 1.0; }
