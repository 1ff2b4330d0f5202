// The coverage an ES fragment shader writes through gl_SampleMask[0] (an
// array whose element is wrapped in a struct) is limited to the coverage
// it got and stored to the hardware's mask before every return; the
// compile reaches the writer.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s --print-ir=writer | FileCheck %s --check-prefix=WRITER
#version 320 es
precision mediump float;
out vec4 colour;
uniform int keep;
void main() {
  colour = vec4(1.0);
  if (keep == 0) {
    gl_SampleMask[0] = 0;
    return;
  }
  gl_SampleMask[0] = gl_SampleMaskIn[0] & 0x5;
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:       call void @"VEM::AnchorPtr{{[.0-9]*}}"(i32 addrspace({{[0-9]+}})* @[[COVERAGE:_I9v[0-9a-f]+]])
// CHECK:       %[[GIVEN:[0-9]+]] = load i32, i32 addrspace({{[0-9]+}})* @[[COVERAGE]]
// CHECK-NEXT:  %[[MASK:[0-9]+]] = load [1 x { i32 }], [1 x { i32 }]* %[[WRITTEN:_I9v[0-9a-f]+]]
// CHECK-NEXT:  %[[ELEMENT:[0-9]+]] = extractvalue [1 x { i32 }] %[[MASK]], 0
// CHECK-NEXT:  %[[WORD:[0-9]+]] = extractvalue { i32 } %[[ELEMENT]], 0
// CHECK-NEXT:  %[[LIMITED:[0-9]+]] = and i32 %[[WORD]], %[[GIVEN]]
// CHECK-NEXT:  store i32 %[[LIMITED]], i32 addrspace({{[0-9]+}})* @[[OUT:_I9v[0-9a-f]+]]
// CHECK-NEXT:  ret void
// CHECK:       load i32, i32 addrspace({{[0-9]+}})* @[[COVERAGE]]
// CHECK-NEXT:  load [1 x { i32 }], [1 x { i32 }]* %[[WRITTEN]]
// CHECK-NEXT:  extractvalue [1 x { i32 }]
// CHECK-NEXT:  extractvalue { i32 }
// CHECK-NEXT:  and i32
// CHECK-NEXT:  store i32 %{{[0-9]+}}, i32 addrspace({{[0-9]+}})* @[[OUT]]
// CHECK-NEXT:  ret void

// WRITER-LABEL: define void @glsl_main()
// WRITER:       ret void
