// pxopt's command line: --print-passes (and -passes=help) lists every name a
// -passes= list takes, one a line; every option has a description; a kernel
// the writer refuses fails the run with the writer's reason.
// RUN: %pxopt --print-passes | FileCheck %s --check-prefix=PASSES
// RUN: %pxopt -passes=help | FileCheck %s --check-prefix=PASSES
// RUN: %pxopt --help | FileCheck %s --check-prefix=HELP
// RUN: %pxopt --help | grep -E '^  -' | not grep -v ' - '
// RUN: %clang_cl -cl-std=CL2.0 %s | %retarget64 > %t.ll
// RUN: not %pxopt -passes=opencl-pipeline -polyvex-listing %t.ll 2> %t.err | FileCheck %s --check-prefix=LISTING
// RUN: FileCheck %s --check-prefix=REFUSED < %t.err

// PASSES: Passes (name, unit, pipelines that add it, class):
// PASSES: legalise-types function pass, pipelines graphics,opencl, LegaliseTypesPass
// PASSES: px-writer module pass
// PASSES: Printers (to standard output):
// PASSES: print-api-info module printer
// PASSES: Pipelines:
// PASSES: graphics-pipeline
// PASSES: opencl-pipeline
// PASSES: opencl-pipeline<no-writer>
// PASSES: builtins-writer<
// PASSES: px-aa

// HELP: --size-aware-costs{{.*}} - Cost model
// HELP: --zyt-unroll-threshold=<uint>{{.*}} - Compile option

// LISTING: record 0 empty
// REFUSED: error: Kernel trig was not written: {{.*}}helper

float helper(float);
kernel void trig(global float *p) { p[0] = helper(p[1]); }
