// Two compiles of one shader print the same text at every point.
// RUN: %pxc %s --print-ir=translation > %t.1 && %pxc %s --print-ir=translation > %t.2
// RUN: diff %t.1 %t.2
// RUN: %pxc %s --print-ir=writer > %t.3 && %pxc %s --print-ir=writer > %t.4
// RUN: diff %t.3 %t.4
#version 430
void main() { for (;;) { break; } { { } } return; }
