// The window position: desktop flips y around the adjustment, then the
// height for an upper-left origin; ES subtracts the offsets the request
// names. The anchors of the adjustments go in every case.
// RUN: %pxc %s --print-ir=context --sample-shading=4 | FileCheck %s --check-prefix=DESKTOP
// RUN: sed -e 's/^#version 430/#version 310 es\nprecision highp float;/' -e '/origin_upper_left/d' %s > %t.frag
// RUN: %pxc %t.frag --frag-coord-adjust=0x10 --print-ir=context | FileCheck %s --check-prefix=ES-Y
// RUN: %pxc %t.frag --print-ir=context | FileCheck %s --check-prefix=ES-BOTH
#version 430
layout(origin_upper_left) in vec4 gl_FragCoord;
layout(location = 0) out vec4 colour;
void main() { colour = gl_FragCoord; }

// DESKTOP-LABEL: define void @glsl_main()
// DESKTOP-SAME:  !Fragment.Iteration.SampleRate ![[RATE:[0-9]+]]
// DESKTOP:       %[[P:[0-9]+]] = call fast <4 x float> @"VEM::GetFragCoord"()
// DESKTOP-NEXT:  %[[ADJ:[0-9]+]] = load <2 x float>, <2 x float> addrspace(10)*
// DESKTOP-NEXT:  %[[Y:[0-9]+]] = extractelement <4 x float> %[[P]], i32 1
// DESKTOP-NEXT:  %[[AY:[0-9]+]] = extractelement <2 x float> %[[ADJ]], i32 1
// DESKTOP-NEXT:  %[[D:[0-9]+]] = fsub float %[[AY]], %[[Y]]
// DESKTOP-NEXT:  %[[F:[0-9]+]] = insertelement <4 x float> %[[P]], float %[[D]], i32 1
// DESKTOP-NEXT:  %[[ABS:[0-9]+]] = call <4 x float> @llvm.fabs.v4f32(<4 x float> %[[F]])
// DESKTOP-NEXT:  %[[MAX:[0-9]+]] = load <4 x float>, <4 x float> addrspace(10)*
// DESKTOP-NEXT:  %[[H:[0-9]+]] = extractelement <4 x float> %[[MAX]], i32 1
// DESKTOP-NEXT:  %[[Y2:[0-9]+]] = extractelement <4 x float> %[[ABS]], i32 1
// DESKTOP-NEXT:  %[[D2:[0-9]+]] = fsub float %[[H]], %[[Y2]]
// DESKTOP-NEXT:  insertelement <4 x float> %[[ABS]], float %[[D2]], i32 1
// DESKTOP-NOT:   VEM::Anchor
// DESKTOP:       ret void
// DESKTOP:       ![[RATE]] = !{!"enabled"}

// ES-Y-LABEL: define void @glsl_main()
// ES-Y-NOT:   Fragment.Iteration.SampleRate
// ES-Y:       %[[P:[0-9]+]] = call fast <4 x float> @"VEM::GetFragCoord"()
// ES-Y-NEXT:  %[[ADJ:[0-9]+]] = load <2 x float>, <2 x float> addrspace(10)*
// ES-Y-NEXT:  %[[Y:[0-9]+]] = extractelement <4 x float> %[[P]], i32 1
// ES-Y-NEXT:  %[[AY:[0-9]+]] = extractelement <2 x float> %[[ADJ]], i32 1
// ES-Y-NEXT:  %[[D:[0-9]+]] = fsub float %[[Y]], %[[AY]]
// ES-Y-NEXT:  insertelement <4 x float> %[[P]], float %[[D]], i32 1
// ES-Y-NOT:   fsub
// ES-Y-NOT:   llvm.fabs
// ES-Y-NOT:   VEM::Anchor
// ES-Y:       ret void

// ES-BOTH-LABEL: define void @glsl_main()
// ES-BOTH:       extractelement <4 x float> %{{[0-9]+}}, i32 0
// ES-BOTH:       fsub float
// ES-BOTH:       insertelement <4 x float> %{{[0-9]+}}, float %{{[0-9]+}}, i32 0
// ES-BOTH:       extractelement <4 x float> %{{[0-9]+}}, i32 1
// ES-BOTH:       fsub float
// ES-BOTH:       insertelement <4 x float> %{{[0-9]+}}, float %{{[0-9]+}}, i32 1
// ES-BOTH-NOT:   llvm.fabs
// ES-BOTH:       ret void
