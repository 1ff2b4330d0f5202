#version 430
layout(local_size_x = 64, local_size_y = 2) in;
layout(std430, binding = 0) coherent buffer Data { readonly uint count; restrict writeonly uint values[]; } data;
shared uint scratch[64];
void main() { scratch[gl_LocalInvocationIndex] = data.count; barrier(); data.values[gl_GlobalInvocationID.x] = scratch[0] + gl_WorkGroupSize.x; }
