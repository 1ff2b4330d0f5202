// Outside compute shaders barrier() waits for the other invocations of the
// patch: "VEM::TessBarrier", with main marked as a function that waits.
// RUN: %pxc %s --print-ir=translation > %t.ll 2>/dev/null || true
// RUN: FileCheck %s < %t.ll
#version 430
layout(vertices = 3) out;
void main() { barrier(); }

// CHECK:      define void @glsl_main() #{{[0-9]+}} !unpredictable ![[ENABLED:[0-9]+]] {
// CHECK-NEXT:   call void @"VEM::TessBarrier"()
// CHECK-NOT:  @barrier
// CHECK:      ![[ENABLED]] = !{!"enabled"}
