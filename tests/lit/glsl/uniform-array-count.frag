// A default-block uniform array's element count is held in 16 bits, as
// its stride is: a longer array is refused (the uniforms after an unread
// one had been laid inside it, at the count cut to 16 bits). Up to that,
// and for a member array, which its owner's words place, the next uniform
// starts after the array's last word.
// RUN: not %pxc %s 2>&1 | FileCheck %s
// RUN: sed 's/a\[70000\]/a[65535]/' %s > %t.frag
// RUN: %pxc --interface-table %t.frag | FileCheck %s --check-prefix=FITS
// RUN: printf '#version 430\nstruct S { float f[70000]; };\nuniform S s;\nuniform vec4 c;\nuniform vec4 b;\nout vec4 o;\nvoid main() { o = b; }\n' > %t.member.frag
// RUN: %pxc --interface-table %t.member.frag | FileCheck %s --check-prefix=MEMBER
// CHECK: ERROR: 'a' : array of 70000 elements is longer than the 65535 an array count can hold
// CHECK-NOT: internal error
// FITS: "a" {{.*}} elements 65535 {{.*}} register 4 stride 1
// FITS: "c" {{.*}} register 65540 stride 4
// MEMBER: "s.f" {{.*}} elements 70000 {{.*}} register 4 stride 1
// MEMBER: "c" {{.*}} register 70004 stride 4
#version 430
uniform float a[70000];
uniform vec4 c;
uniform vec4 b;
out vec4 o;
void main() { o = b; }
