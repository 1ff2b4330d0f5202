// An array's stride is held in 16 bits: an element of more slots is
// refused (its second element had been laid inside the first, at the
// stride cut to 16 bits). Up to that, each element starts a stride apart.
// RUN: not %pxc %s 2>&1 | FileCheck %s
// RUN: sed 's/f\[70000\]/f[65000]/' %s > %t.frag
// RUN: %pxc --interface-table %t.frag | FileCheck %s --check-prefix=FITS
// Blocks are read through their buffers, whatever the stride word holds:
// buffer blocks and their members of such elements compile.
// RUN: printf '#version 430\nlayout(std430) buffer B { float f[70000]; } b[2];\nstruct S { float f[70000]; };\nbuffer C { S s[2]; };\nout vec4 o;\nvoid main() { o = vec4(b[1].f[3] + s[1].f[2]); }\n' > %t.b.frag
// RUN: %pxc %t.b.frag | FileCheck %s --check-prefix=BUFFERS
// CHECK: ERROR: 's' : array element of 70000 slots is larger than the 65535 an array stride can hold
// CHECK-NOT: internal error
// FITS: "s" {{.*}} elements 2 {{.*}} stride 65000
// FITS: "s[0].f" {{.*}} register 0 stride 1
// FITS: "s[1].f" {{.*}} register 65000 stride 1
// BUFFERS: shader fragment
#version 430
struct S { float f[70000]; };
uniform S s[2];
out vec4 o;
void main() { o = vec4(s[1].f[3]); }
