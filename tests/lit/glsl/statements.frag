// Statement shapes of main: a loop left by break, nested blocks, return
// and discard; code after the return lands in a block nothing branches to
// (the pipeline removes it; a discard that runs is checked on its own).
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s --print-ir=first-pipeline | FileCheck %s --check-prefix=LATER
// RUN: %pxc %s --print-ir=context | FileCheck %s --check-prefix=LATER
// RUN: %pxc %s --print-ir=writer | FileCheck %s --check-prefix=LATER
#version 430
void main() {
  for (;;) {
    break;
  }
  {
    {
    }
  }
  return;
  discard;
}

// CHECK-LABEL: define void @glsl_main()
// CHECK-NEXT:    call void @"VEM::AnchorPtr{{[.0-9]*}}"(<4 x float> addrspace(10)* @_I9{{v[0-9a-f]+}})
// The loop: condition, body (the break leaves), increment, exit.
// CHECK-NEXT:    br label %[[COND:[0-9]+]]
// CHECK:       [[COND]]:
// CHECK-NEXT:    br label %[[BODY:[0-9]+]]
// CHECK:       [[BODY]]:
// CHECK-NEXT:    br label %[[EXIT:[0-9]+]]
// CHECK:       [[INCR:[0-9]+]]:
// CHECK-NEXT:    br label %[[COND]]
// CHECK:       [[EXIT]]:
// CHECK-NEXT:    ret void
// The block after the break closes the body with the branch to the increment.
// CHECK:       {{[0-9]+}}: {{.*}}No predecessors!
// CHECK-NEXT:    br label %[[INCR]]
// The statements after the return.
// CHECK:       {{[0-9]+}}: {{.*}}No predecessors!
// CHECK-NEXT:    call void @"_Z12VEM::Discard"()
// CHECK-NEXT:    ret void
// CHECK-NEXT:  }
// CHECK: declare void @"_Z12VEM::Discard"() #[[DISCARD:[0-9]+]]
// CHECK: attributes #[[DISCARD]] = { nounwind }

// LATER: define void @glsl_main()
