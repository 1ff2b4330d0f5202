#version 430
layout(local_size_x = 1) in;
layout(std140, column_major) uniform M { layout(row_major) mat3 a; mat2x3 b; layout(column_major) mat4 c; };
layout(std430) buffer Out { mat4 r; };
void main() { r = mat4(a) + c; }
