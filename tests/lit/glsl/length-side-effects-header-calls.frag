// A call in a size on a definition's return or parameter type is one of
// the function's calls: the function that makes the call is made after
// the one it calls, whether that one is defined before the header, after
// it or only declared before it.
// RUN: split-file %s %t
// RUN: %pxc %t/parameter.frag --print-ir=translation | FileCheck %s --check-prefix=PARAMETER
// RUN: %pxc %t/declared.frag --print-ir=translation | FileCheck %s --check-prefix=DECLARED
// RUN: %pxc %t/returned.frag --print-ir=translation | FileCheck %s --check-prefix=RETURNED

//--- parameter.frag
#version 430
layout(std430, binding = 2) buffer Counts { int calls; float values[4]; };
out vec4 color;
float[4] B() { calls++; return values; }
void A(float x[B().length()]) { calls += 10; }
void D() { float q[4]; A(q); }
void main() { D(); color = vec4(1.0); }

// PARAMETER-LABEL: define private void @A(
// PARAMETER-NEXT:  call [4 x { float }] @B()
// PARAMETER-LABEL: define private void @D()

//--- declared.frag
#version 430
layout(std430, binding = 2) buffer Counts { int calls; float values[4]; };
out vec4 color;
float[4] B();
void A(float x[B().length()]) { calls += 10; }
float[4] B() { calls++; return values; }
void main() { float q[4]; A(q); color = vec4(1.0); }

// DECLARED-LABEL: define private void @A(
// DECLARED-NEXT:  call [4 x { float }] @B()

//--- returned.frag
#version 430
layout(std430, binding = 2) buffer Counts { int calls; float values[4]; };
out vec4 color;
float[4] B();
float[B().length()] A() { calls += 10; return values; }
void main() { A(); color = vec4(1.0); }
float[4] B() { calls++; return values; }

// RETURNED-LABEL: define private [4 x { float }] @A()
// RETURNED-NEXT:  call [4 x { float }] @B()
