#version 450
// Compiled for Vulkan 1.3: the sizes become LocalSizeId naming constants.
layout(local_size_x_id = 3, local_size_y = 2) in;
void main() {}
