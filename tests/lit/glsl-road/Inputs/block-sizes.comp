#version 430
#extension GL_ARB_enhanced_layouts : require
layout(local_size_x = 1) in;
struct S1 { float x; };
struct SD { float x; dvec3 y; };
// Named blocks, not rounded up to their alignment.
layout(std140, binding = 0) uniform UVec3 { float a; vec3 t; } uVec3;
layout(std430, binding = 0) buffer BDVec3 { double a; float b; dvec3 t; } bDVec3;
layout(std430, binding = 1) buffer BVec2 { vec3 a; vec2 t; } bVec2;
layout(std430, binding = 2) buffer BDMat4 { dmat4 t; float z; } bDMat4;
// Without an instance name, ending in a member with padding of its own.
layout(std140, binding = 1) uniform UMat2 { float uMat2a; mat2 uMat2t; };
layout(std140, binding = 2) uniform UFloats { float uFloatsa; float uFloatst[3]; };
layout(std140, binding = 3) uniform UStruct { float uStructa; S1 uStructt; };
layout(std430, binding = 3) buffer BDMat3 { float bDMat3a; dmat3 bDMat3t; };
layout(std430, binding = 4) buffer BVec3s { float bVec3sa; vec3 bVec3st[2]; };
layout(std430, binding = 5) buffer BUnsized { float bUnsizeda; vec3 bUnsizedt[]; };
// A std140 structure holding a dvec3, a row-major dmat3x2, what follows
// a std140 structure, a row-major mat2x3 last.
layout(std140, binding = 4) uniform UDStruct { float a; SD t; float z; } uDStruct;
layout(std430, binding = 6) buffer BRowMajor { float a; layout(row_major) dmat3x2 t; float z; } bRowMajor;
layout(std140, binding = 5) uniform UAfter { S1 s; layout(offset = 20) float f; S1 r; double d; } uAfter;
layout(std140, binding = 6) uniform URowMajor { vec3 a; layout(row_major) mat2x3 t; } uRowMajor;
void main() {
  bVec2.a.x = uVec3.a + float(bDVec3.a) + bDMat4.z + uMat2a + uFloatsa + uStructa + bDMat3a +
              bVec3sa + bUnsizeda + uDStruct.a + bRowMajor.a + uAfter.s.x + uRowMajor.a.x;
}
