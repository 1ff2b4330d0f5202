// Desktop GLSL gives precisions no effect (GLSL 4.30 section 4.7.2), so a
// desktop shader reads its built-ins at full precision whatever precision
// words the driver gives them (none here): gl_PointCoord and
// gl_SamplePosition without "mediumPrecision", 32-bit arithmetic on
// gl_PrimitiveID and gl_SampleID. The same shader as GLSL ES 3.20 keeps the
// language's precisions: gl_PointCoord mediump, gl_FragCoord highp, and,
// without a driver int word, gl_PrimitiveID highp and gl_SampleID lowp.
// RUN: %pxc %s --print-ir=translation | FileCheck %s --check-prefix=DESK
// RUN: sed -e 's/^#version 400$/#version 320 es/' %s > %t.frag
// RUN: %pxc %t.frag --print-ir=translation | FileCheck %s --check-prefix=ESSL
#version 400
precision mediump float;
precision mediump int;
layout(location = 0) out vec4 c;
layout(location = 1) out ivec4 o;
void main() {
  c = vec4(gl_PointCoord * 3.0, gl_SamplePosition.x * 5.0, gl_FragCoord.x * 0.5);
  o = ivec4(gl_PrimitiveID / 7, gl_SampleID / 3, 0, 0);
}

// DESK-LABEL: define void @glsl_main()
// DESK-NOT:   mediumPrecision
// DESK-NOT:   i16
// DESK:       sdiv i32 %{{[0-9]+}}, 7
// DESK:       sdiv i32 %{{[0-9]+}}, 3
// DESK-NOT:   i16
// DESK:       ret void

// ESSL-LABEL: define void @glsl_main()
// ESSL:       call fast <4 x float> @"VEM::GetFragCoord"(){{$}}
// ESSL:       call fast <2 x float> @"VEM::GetPointSpriteCoord"(), !mediumPrecision
// ESSL:       @"VEM::UpdateSamplePosition"(), !mediumPrecision
// ESSL:       sdiv i32 %{{[0-9]+}}, 7
// ESSL:       sdiv i16 %{{[0-9]+}}, 3

// The integer inputs of the vertex and geometry stages: 32-bit on desktop,
// and in GLSL ES too, which declares them highp.
// RUN: rm -rf %t.d && mkdir -p %t.d
// RUN: printf '#version 400\nflat out ivec2 n;\nvoid main() { n = ivec2(gl_VertexID / 7, gl_InstanceID / 3); gl_Position = vec4(0.0); }\n' > %t.d/ids.vert
// RUN: %pxc %t.d/ids.vert --print-ir=translation | FileCheck %s --check-prefix=DESK-IDS
// RUN: sed -e 's/^#version 400$/#version 300 es/' %t.d/ids.vert > %t.d/ids-es.vert
// RUN: %pxc %t.d/ids-es.vert --print-ir=translation | FileCheck %s --check-prefix=ESSL-IDS
// RUN: printf '#version 400\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\nflat out int p;\nvoid main() { p = gl_PrimitiveIDIn / 7; gl_Position = vec4(0.0); EmitVertex(); }\n' > %t.d/ids.geom
// RUN: %pxc %t.d/ids.geom --print-ir=translation | FileCheck %s --check-prefix=DESK-IDS
// RUN: sed -e 's/^#version 400$/#version 320 es/' %t.d/ids.geom > %t.d/ids-es.geom
// RUN: %pxc %t.d/ids-es.geom --print-ir=translation | FileCheck %s --check-prefix=ESSL-IDS
// DESK-IDS-LABEL: define void @glsl_main()
// DESK-IDS-NOT:   i16
// DESK-IDS:       sdiv i32 %{{[0-9]+}}, 7
// DESK-IDS-NOT:   i16
// DESK-IDS:       ret void
// ESSL-IDS-LABEL: define void @glsl_main()
// ESSL-IDS-NOT:   sdiv i16
// ESSL-IDS:       sdiv i32 %{{[0-9]+}}, 7

// A desktop redeclaration leaves the built-in highp, whatever precision it
// writes (or none).
// RUN: printf '#version 400\nin mediump vec4 gl_FragCoord;\nout vec4 c;\nvoid main() { c = gl_FragCoord * 0.5; }\n' > %t.d/coord.frag
// RUN: %pxc %t.d/coord.frag --print-ir=translation | FileCheck %s --check-prefix=REDECLARED
// RUN: printf '#version 120\nvarying vec4 gl_Color;\nvoid main() { gl_FragColor = gl_Color * 0.5; }\n' > %t.d/colour.frag
// RUN: %pxc %t.d/colour.frag --print-ir=translation | FileCheck %s --check-prefix=REDECLARED
// REDECLARED-LABEL: define void @glsl_main()
// REDECLARED-NOT:   mediumPrecision
// REDECLARED:       fmul
// REDECLARED-NOT:   mediumPrecision
// REDECLARED:       declare

// The legacy colours of a compatibility fragment shader (the two-sided
// pair the driver chooses between included), its texture coordinates and
// the fixed-function uniforms, all at full precision.
// RUN: printf '#version 150 compatibility\nout vec4 c;\nvoid main() { c = gl_Color * 0.5 + gl_TexCoord[0] * 2.0 + gl_LightSource[0].diffuse * 3.0 + vec4(gl_FogFragCoord, gl_DepthRange.near, 0.0, 0.0); }\n' > %t.d/legacy.frag
// RUN: %pxc %t.d/legacy.frag --print-ir=translation | FileCheck %s --check-prefix=LEGACY
// LEGACY-LABEL: define void @glsl_main()
// LEGACY:       call {{.*}} @"VEM::GetColorGLSL"()
// LEGACY-NOT:   mediumPrecision
// LEGACY:       define <4 x float> @"VEM::GetColorGLSL"()
// LEGACY-NOT:   mediumPrecision
// LEGACY:       select {{.*}} <4 x float> %{{[0-9]+}}, <4 x float> %{{[0-9]+}}{{$}}
// LEGACY-NOT:   mediumPrecision
// LEGACY:       {{^}}}
