// C++ for OpenCL through the OpenCL pipeline with debug information, as
// pxopt runs a .ll file: namespaces (one anonymous) hold the structure and
// the helper, the helper's record names its label, every instruction its
// scope. Without -emit-debug-info there are no records.
// RUN: %clang_cl -cl-std=clc++ -debug-info-kind=limited -dwarf-version=4 -disable-O0-optnone %s | %retarget64 > %t.ll
// RUN: %pxopt -emit-debug-info -passes=opencl-pipeline -polyvex-listing %t.ll | FileCheck %s
// RUN: %pxopt -passes=opencl-pipeline -polyvex-listing %t.ll | FileCheck %s --check-prefix=PLAIN

// CHECK:      debug
// CHECK-NEXT: 1 parent 0 tag 0x11 {{.*}}0x13=33
// CHECK-DAG:  [[KERNEL:[0-9]+]] parent [[FILE:[0-9]+]] tag 0x2e 0x3="project" {{.*}}0x3b=36 0x27=1 0x3f=1 {{.*}}0x52=4294967295
// CHECK-DAG:  [[FILE]] parent 1 tag 0x29 0x3="{{.*}}debug-info-namespaces.cl"
// CHECK-DAG:  [[POINT:[0-9]+]] parent [[GEO:[0-9]+]] tag 0x13 0x3="point" {{.*}}0xb=8
// CHECK-DAG:  parent [[POINT]] tag 0xd 0x3="y" {{.*}}0x38=4
// CHECK-DAG:  [[GEO]] parent 1 tag 0x39 0x3="geo" 0x3b=0
// CHECK-DAG:  [[DOT:[0-9]+]] parent [[ANON:[0-9]+]] tag 0x2e 0x3="dot" 0x6e="_ZN3geo12_GLOBAL__N_13dotENS_5pointES1_" {{.*}}0x52={{[1-9][0-9]*}}
// CHECK-DAG:  [[ANON]] parent [[GEO]] tag 0x39 0x3="(anonymous namespace)"
// CHECK-DAG:  parent [[DOT]] tag 0x5 0x3="a"
// CHECK:      insts
// CHECK-NEXT: 0: func {{.*}} scope [[KERNEL]]
// CHECK-NOT:  precise {{[01]}} line {{[0-9]+}}{{$}}
// CHECK:      func {{.*}} scope [[DOT]]

// PLAIN:     debug none
// PLAIN-NOT: scope

namespace geo {
struct point {
  int x, y;
};
namespace {
__attribute__((noinline)) int dot(point a, point b) { return a.x * b.x + a.y * b.y; }
} // namespace
} // namespace geo

kernel void project(global int *out, int x, int y) {
  geo::point p = {x, y};
  out[0] = geo::dot(p, p);
}
