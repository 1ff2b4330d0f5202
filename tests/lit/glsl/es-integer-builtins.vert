// GLSL ES declares its integer built-ins highp (ES 3.00 section 7.1:
// "in highp int gl_VertexID; in highp int gl_InstanceID;"; ES 3.20
// section 7.1 adds gl_PrimitiveID, gl_PrimitiveIDIn, gl_Layer and
// gl_SampleMaskIn highp, gl_SampleID lowp; section 7.4 "uniform lowp int
// gl_NumSamples;"). Without a driver word for them (pxc passes none) they
// keep those precisions: dividing a highp one is 32-bit, also by a mediump
// operand, where it had been cut to 16 bits (wrong past 32767); the lowp
// ones still divide in 16 bits.
// RUN: %pxc %s --print-ir=translation | FileCheck %s --check-prefix=VERT
#version 300 es
uniform mediump int m;
flat out highp ivec3 n;
void main() {
  n = ivec3(gl_VertexID / 7, gl_InstanceID / 3, gl_VertexID / m);
  gl_Position = vec4(0.0);
}

// VERT-LABEL: define void @glsl_main()
// VERT-NOT:   i16
// VERT:       sdiv i32 %{{[0-9]+}}, 7
// VERT:       sdiv i32 %{{[0-9]+}}, 3
// VERT:       sdiv i32 %{{[0-9]+}}, %{{[0-9]+}}
// VERT-NOT:   i16
// VERT:       ret void

// Fragment inputs: 3.20, and 3.10 with the extensions that bring them.
// RUN: rm -rf %t.d && mkdir -p %t.d
// RUN: printf '#version 320 es\nprecision mediump float;\nlayout(location = 0) out highp ivec4 o;\nvoid main() { o = ivec4(gl_PrimitiveID / 7, gl_SampleMaskIn[0] / 5, gl_Layer / 11, gl_SampleID / 3 + gl_NumSamples / 13); }\n' > %t.d/ids.frag
// RUN: %pxc %t.d/ids.frag --print-ir=translation | FileCheck %s --check-prefix=FRAG
// RUN: sed -e 's/^#version 320 es$/#version 310 es\n#extension GL_OES_sample_variables : require\n#extension GL_EXT_geometry_shader : require/' %t.d/ids.frag > %t.d/ids-310.frag
// RUN: %pxc %t.d/ids-310.frag --print-ir=translation | FileCheck %s --check-prefix=FRAG
// FRAG-LABEL: define void @glsl_main()
// FRAG:       sdiv i32 %{{[0-9]+}}, 7
// FRAG:       sdiv i32 %{{[0-9]+}}, 5
// FRAG:       sdiv i32 %{{[0-9]+}}, 11
// FRAG:       sdiv i16 %{{[0-9]+}}, 3
// FRAG:       sdiv i16 %{{[0-9]+}}, 13
// FRAG:       ret void

// Geometry inputs and the layer it writes.
// RUN: printf '#version 320 es\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\nflat out highp int p;\nvoid main() { p = gl_PrimitiveIDIn / 7; gl_Layer = gl_PrimitiveIDIn / 5; gl_Position = vec4(0.0); EmitVertex(); }\n' > %t.d/ids.geom
// RUN: %pxc %t.d/ids.geom --print-ir=translation | FileCheck %s --check-prefix=GEOM
// RUN: sed -e 's/^#version 320 es$/#version 310 es\n#extension GL_EXT_geometry_shader : require/' %t.d/ids.geom > %t.d/ids-310.geom
// RUN: %pxc %t.d/ids-310.geom --print-ir=translation | FileCheck %s --check-prefix=GEOM
// GEOM-LABEL: define void @glsl_main()
// GEOM-NOT:   i16
// GEOM:       sdiv i32 %{{[0-9]+}}, 7
// GEOM:       sdiv i32 %{{[0-9]+}}, 5
// GEOM-NOT:   i16
// GEOM:       ret void
