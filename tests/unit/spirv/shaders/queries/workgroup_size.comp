#version 450
// Reading gl_WorkGroupSize makes a constant decorated BuiltIn WorkgroupSize.
layout(local_size_x = 16, local_size_y = 2) in;
layout(binding = 0) buffer Out { uvec3 size; } o;
void main() { o.size = gl_WorkGroupSize; }
