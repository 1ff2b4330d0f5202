// At the end of main, desktop GLSL keeps every uniform block alive with a
// prologue anchor, and any profile keeps used arrays of two or more blocks;
// GLSL ES anchors no single block.
// RUN: %pxc %s --print-ir=translation | FileCheck %s --check-prefix=DESKTOP
// RUN: sed -e 's/^#version 430/#version 310 es\nprecision mediump float;/' %s > %t.frag
// RUN: %pxc %t.frag --print-ir=translation | FileCheck %s --check-prefix=ES
#version 430
layout(std140) uniform Single { vec4 tint; } single;
layout(std140) uniform Pair { vec4 scale; } pair[2];
layout(location = 0) out vec4 colour;
void main() {
  colour = single.tint * pair[1].scale;
}

// The array is anchored as a uniform block and as a used array of blocks.
// DESKTOP-LABEL: define void @glsl_main()
// DESKTOP-COUNT-2: call void @"VEM::AnchorPtr{{[.0-9]*}}"([2 x { <{ <4 x float> }> }] addrspace(10)* @_I9[[PAIR:v[0-9a-f]+]])
// DESKTOP-NEXT:  call void @"VEM::AnchorPtr{{[.0-9]*}}"(<{ <4 x float> }> addrspace(10)* @_I9[[SINGLE:v[0-9a-f]+]])
// DESKTOP-NEXT:  call void @"VEM::AnchorPtr{{[.0-9]*}}"(<4 x float> addrspace(10)*
// DESKTOP-NOT:   AnchorPtr
// DESKTOP:       ret void

// ES-LABEL:      define void @glsl_main()
// ES-NEXT:       call void @"VEM::AnchorPtr{{[.0-9]*}}"([2 x { <{ <4 x float> }> }] addrspace(10)* @_I9[[PAIR:v[0-9a-f]+]])
// ES-NEXT:       call void @"VEM::AnchorPtr{{[.0-9]*}}"(<4 x float> addrspace(10)*
// ES-NOT:        AnchorPtr
// ES:            ret void
