// A compile again from the intermediate a binary holds, without the
// sources, gives the program of the first compile: the same hardware code,
// interface table and output slots.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %pxc %s --interface-table --output-slots --binary-out=%t/shader.bin > %t/compiled
// RUN: %pxc --binary-in=%t/shader.bin --binary-recompile --interface-table --output-slots > %t/again
// RUN: diff %t/compiled %t/again
// RUN: FileCheck %s < %t/again
#version 310 es
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 coord;
uniform mat4 transform;
uniform Lights { vec4 direction; float strength; } lights;
out vec2 texCoord;
out float shade;
float lambert(vec4 n) { float d = dot(n, lights.direction); return max(d, 0.0); }
void main() {
  texCoord = coord * 0.5 + vec2(0.25);
  shade = lambert(position) * lights.strength;
  gl_Position = transform * position;
}

// CHECK: shader vertex
// CHECK-NEXT: program flags
// CHECK-NEXT: hardware code {{[0-9]+}} bytes
// CHECK: interface table {{[0-9]+}} entries
// CHECK-DAG: "transform" storage 7
// CHECK-DAG: "position" storage
// CHECK: output slots {{[1-9]}}
