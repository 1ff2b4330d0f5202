#version 450
#extension GL_EXT_buffer_reference : require
#extension GL_EXT_shader_explicit_arithmetic_types_int64 : require
layout(local_size_x_id = 3, local_size_y = 2, local_size_z = 1) in;
layout(constant_id = 0) const int Scale = 4;
layout(constant_id = 1) const bool Enabled = true;
layout(constant_id = 2) const float Bias = 0.25;
const int Scaled = Scale * 2 + 1;

layout(buffer_reference) buffer Node;
layout(buffer_reference, std430) buffer Node {
  Node next;
  float value;
};
layout(set = 0, binding = 0, std430) buffer Data {
  Node head;
  float values[];
} data;
shared float partial[64];

void main() {
  uint i = gl_GlobalInvocationID.x;
  partial[gl_LocalInvocationIndex] = data.values[i] * float(Scaled);
  barrier();
  float sum = 0.0;
  Node n = data.head;
  for (int k = 0; k < 4 && uint64_t(n) != 0ul; ++k) {
    sum += n.value;
    n = n.next;
  }
  if (Enabled)
    data.values[i] = partial[gl_LocalInvocationIndex] + sum + Bias;
}
