// Headers are found as clang finds them: a quoted name beside the including
// file first (the source's folder, or a header's own), then -I folders in
// order; an angled name in the -I folders only.
// RUN: %pxc %S/Inputs/include-quoted/main.cl -c -o %t.bc -I %S/Inputs/include-dir1 -I%S/Inputs/include-dir2
// RUN: llvm-dis %t.bc -o - | FileCheck %s --check-prefix=FOUND
// FOUND: store i32 48

// The first -I folder holding a name wins.
// RUN: %pxc %S/Inputs/include-quoted/main.cl -c -o %t2.bc -I%S/Inputs/include-dir2 -I %S/Inputs/include-dir1 -DNESTED_VALUE=0
// RUN: llvm-dis %t2.bc -o - | FileCheck %s --check-prefix=ORDER
// ORDER: store i32 123

// An angled name is not looked up beside the source.
// RUN: not %pxc %s -DANGLED_BESIDE -I %S/Inputs/include-dir1 2>&1 | FileCheck %s --check-prefix=ANGLED
// ANGLED: pxc-include-paths.cl:{{[0-9]+}}:10: fatal error: 'beside.h' file not found
// ANGLED-NEXT: note: 'beside.h' was sought in {{.*}}include-dir1{{$}}

// A missing header names the folders tried, in order.
// RUN: not %pxc %s -DMISSING -I %S/Inputs/include-dir1 -I %S/Inputs/include-dir2 2>&1 | FileCheck %s --check-prefix=MISSING
// MISSING: pxc-include-paths.cl:{{[0-9]+}}:10: fatal error: 'absent.h' file not found
// MISSING-NEXT: note: 'absent.h' was sought in {{.*}}lit{{/|\\}}ocl, {{.*}}include-dir1, {{.*}}include-dir2{{$}}
// RUN: not %pxc %s -DMISSING_ANGLED 2>&1 | FileCheck %s --check-prefix=NO-FOLDER
// NO-FOLDER: note: 'none' was sought in no folder (no -I was given)

// Relative -I folders are taken from the current folder; a source on
// standard input resolves quoted names there too. (Last: a cd holds for
// the lines after it.)
// RUN: cd %S/Inputs && cat include-quoted/main.cl | %pxc - -c -o %t3.bc -Iinclude-quoted -I include-dir1 -Iinclude-dir2
// RUN: llvm-dis %t3.bc -o - | FileCheck %s --check-prefix=FOUND
// RUN: cd %S/Inputs/include-quoted && cat main.cl | %pxc - -c -o %t4.bc -I ../include-dir1 -I ../include-dir2
// RUN: llvm-dis %t4.bc -o - | FileCheck %s --check-prefix=FOUND

#ifdef ANGLED_BESIDE
#include <beside.h>
#endif
#ifdef MISSING
#include "absent.h"
#endif
#ifdef MISSING_ANGLED
#include <none>
#endif
kernel void k2(global int *p) { p[0] = 1; }
