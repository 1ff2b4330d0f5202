// Constant texel offsets reach the sampling instruction packed six bits a
// component, first component lowest, within the offsets the tool gives as
// a driver does (gl_MinProgramTexelOffset to gl_MaxProgramTexelOffset).
// RUN: %pxc %s | FileCheck %s
#version 430
uniform sampler2D s;
uniform sampler3D v;
in vec4 p;
out vec4 o;
void main() {
  o = textureOffset(s, p.xy, ivec2(1, -1));
  o += textureLodOffset(s, p.xy, 1.0, ivec2(-8, 7));
  o += texelFetchOffset(s, ivec2(p.xy), 0, ivec2(7, -8));
  o += textureOffset(v, p.xyz, ivec3(1, -1, 2));
}
// CHECK-DAG: 15:0xfc1.
// CHECK-DAG: 15:0x1f8.
// CHECK-DAG: 15:0xe07.
// CHECK-DAG: 15:0x2fc1.
