// Built-ins of clang's table used many times: after a first use, a failed
// call's notes still point at that call, and a program's own declaration
// of the name still hides the table's overloads from the uses after it.
// RUN: %pxc %s | FileCheck %s --check-prefix=GOOD
// RUN: not %pxc %s -DBAD_CALL 2>&1 | FileCheck %s --check-prefix=BAD
// RUN: not %pxc %s -DBAD_CALL 2>&1 | grep ': note:' | cut -d: -f2-3 | sort -u \
// RUN:   | FileCheck %s --check-prefix=NOTES
// RUN: not %pxc %s -DOWN_OVERLOAD 2>&1 | FileCheck %s --check-prefix=OWN

// GOOD: kernel "k"
float first(float a) { return clamp(a, 0.0f, 1.0f) + fabs(a); }
int second(int a, int b) { return max(a, b); }

#ifdef BAD_CALL
// BAD: pxc-table-builtins.cl:[[@LINE+6]]:10: error: no matching function for call to 'clamp'
// BAD: pxc-table-builtins.cl:[[@LINE+5]]:10: note: candidate function not viable: requires 3 arguments, but 1 was provided
// Every note is there too.
// NOTES: {{^}}[[@LINE+3]]:10{{$}}
// NOTES-NOT: {{.}}
float bad(float a) {
  return clamp(a) + fabs(a);
}
#endif

#ifdef OWN_OVERLOAD
// OWN: pxc-table-builtins.cl:[[@LINE+2]]:65: error: too many arguments to function call, expected single argument 'v', have 2 arguments
// OWN: pxc-table-builtins.cl:[[@LINE+1]]:35: note: 'max' declared here
int __attribute__((overloadable)) max(int2 v) { return max(v.x, v.y); }
#endif

// The kernel's call after it sees that one declaration too.
// OWN: pxc-table-builtins.cl:[[@LINE+4]]:41: error: too many arguments to function call
// OWN-NOT: error
kernel void k(global float *p, global int *q) {
  p[0] = first(p[1]) + clamp(p[2], 2.0f, 3.0f) + fabs(p[3]);
  q[0] = second(q[1], q[2]) + max(q[3], q[4]);
}
