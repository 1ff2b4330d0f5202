#version 430
layout(local_size_x = 1) in;
struct SD { float x; dvec3 y; };
layout(std140, binding = 4) uniform UDStruct { float a; SD t; float z; } uDStruct;
layout(std430, binding = 1) buffer BVec2 { vec3 a; vec2 t; } bVec2;
void main() { bVec2.t = vec2(uDStruct.z, uDStruct.t.x); }
