// A fragment shader's binary written after the compile and read back: the
// general information, the compiled shader exactly as the compile printed
// it, and the intermediate's tokens, in which the user's names are kept
// (the struct, its members, the interface names) or anonymous (locals).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %pxc %s --binary-out=%t/shader.bin > %t/compiled
// RUN: %pxc --binary-in=%t/shader.bin > %t/read
// RUN: FileCheck %s < %t/read
// RUN: sed -n '/^shader fragment/,/^intermediate /p' %t/read | sed '$d' > %t/stored
// RUN: diff %t/compiled %t/stored
#version 310 es
precision mediump float;
struct Tint { vec3 colour; float weight; };
uniform Tint tint;
uniform sampler2D albedo;
in vec2 texCoord;
layout(location = 0) out vec4 fragColour;
void main() {
  vec4 base = texture(albedo, texCoord);
  vec3 mixed = mix(base.rgb, tint.colour, tint.weight);
  fragColour = vec4(mixed, base.a);
}

// CHECK: shader binary {{[0-9]+}} bytes, single shader, 1 shader, 0 linked programs
// CHECK-NEXT: binary shader 0: fragment, identifier 0x0, 1 block, plain first
// CHECK-NEXT: shader fragment
// CHECK-NEXT: program flags
// CHECK-NEXT: hardware code {{[0-9]+}} bytes, [[N:[0-9]+]] records
// CHECK-NEXT: insts [[N]]
// CHECK: ret
// CHECK-NEXT: intermediate version 310, {{[0-9]+}} tokens, 0 extension snapshots
// CHECK-NEXT: 0: 447 VersionMarker
// CHECK-NEXT: 1: 279 KW_Precision
// CHECK: 287 KW_Struct
// CHECK-NEXT: 440 Identifier "Tint"
// CHECK-NEXT: 393 LeftBrace
// CHECK-NEXT: 311 KW_Vec3
// CHECK-NEXT: 440 Identifier "colour"
// CHECK: 441 TypeName "Tint"
// CHECK-NEXT: 440 Identifier "tint"
// CHECK: 440 Identifier "fragColour"
// CHECK: 292 KW_Void
// CHECK-NEXT: 440 Identifier "main"
// CHECK: 312 KW_Vec4
// CHECK-NEXT: 440 Identifier "[[BASE:_[0-9]+]]"
// CHECK-NEXT: 391 Equal
// CHECK-NEXT: 440 Identifier "texture"
// CHECK: 440 Identifier "[[BASE]]"
// CHECK-NEXT: 389 Dot
// CHECK-NEXT: 440 Identifier "rgb"
// CHECK: 451 EndOfTokens
