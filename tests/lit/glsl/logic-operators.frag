// The logical operators on bools (32-bit integers): && and || of plain
// operands are one and / or; ^^ compares both with zero; ! selects 0 or 1;
// ~ is a xor with all ones. An operand with a side effect (an assignment)
// gets the short-circuit blocks and an i1 phi; a ?: whose arms assign
// branches to a phi, a plain one is a select. A bvec3 uniform is widened
// so that true lanes are all ones.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s --print-ir=first-pipeline | FileCheck %s --check-prefix=LATER
#version 430
uniform bool a;
uniform bool b;
uniform int i;
uniform float u;
uniform float w;
uniform bvec3 bv;
layout(location = 0) out float color;
layout(location = 1) out int flags;
void main() {
  bool both = a && b;
  bool either = a || b;
  bool one = a ^^ b;
  bool no = !a;
  flags = ~i;
  bool d;
  bool written = a && (d = b);
  float x;
  float y = a ? (x = u) : w;
  float z = b ? u : w;
  bvec3 t = bv;
  color = y;
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:         %[[A1:[0-9]+]] = load i32, i32 addrspace(10)* @_I9[[A:v[0-9a-f]+]]
// CHECK-NEXT:    %[[B1:[0-9]+]] = load i32, i32 addrspace(10)* @_I9[[B:v[0-9a-f]+]]
// CHECK-NEXT:    and i32 %[[A1]], %[[B1]]
// CHECK-NEXT:    %[[A2:[0-9]+]] = load i32, i32 addrspace(10)* @_I9[[A]]
// CHECK-NEXT:    %[[B2:[0-9]+]] = load i32, i32 addrspace(10)* @_I9[[B]]
// CHECK-NEXT:    or i32 %[[A2]], %[[B2]]
// CHECK-NEXT:    %[[A3:[0-9]+]] = load i32
// CHECK-NEXT:    %[[B3:[0-9]+]] = load i32
// CHECK-NEXT:    %[[BT:[0-9]+]] = icmp ne i32 0, %[[B3]]
// CHECK-NEXT:    %[[AT:[0-9]+]] = icmp ne i32 0, %[[A3]]
// CHECK-NEXT:    %[[X:[0-9]+]] = xor i1 %[[AT]], %[[BT]]
// CHECK-NEXT:    select i1 %[[X]], i32 1, i32 0
// CHECK-NEXT:    %[[A4:[0-9]+]] = load i32
// CHECK-NEXT:    %[[NOT:[0-9]+]] = icmp ne i32 0, %[[A4]]
// CHECK-NEXT:    select i1 %[[NOT]], i32 0, i32 1
// CHECK-NEXT:    %[[I:[0-9]+]] = load i32
// CHECK-NEXT:    %[[FLIP:[0-9]+]] = xor i32 %[[I]], -1
// CHECK-NEXT:    store i32 %[[FLIP]], i32 addrspace(15)*
// a && (d = b): the right operand only when a holds.
// CHECK-NEXT:    %[[A5:[0-9]+]] = load i32
// CHECK-NEXT:    %[[L:[0-9]+]] = icmp ne i32 0, %[[A5]]
// CHECK-NEXT:    br i1 %[[L]], label %[[RIGHT:[0-9]+]], label %[[JOIN:[0-9]+]]
// CHECK:       [[RIGHT]]:
// CHECK:         %[[R:[0-9]+]] = icmp ne i32 0,
// CHECK-NEXT:    br label %[[JOIN]]
// CHECK:       [[JOIN]]:
// CHECK-NEXT:    %[[PHI:[0-9]+]] = phi i1 [ false, %0 ], [ %[[R]], %[[RIGHT]] ]
// CHECK:         select i1 %[[PHI]], i32 1, i32 0
// a ? (x = u) : w: branches and a phi of the arms.
// CHECK:         br i1 %{{[0-9]+}}, label %[[THEN:[0-9]+]], label %[[ELSE:[0-9]+]]
// CHECK:       [[THEN]]:
// CHECK:         br label %[[MERGE:[0-9]+]]
// CHECK:       [[ELSE]]:
// CHECK-NEXT:    %[[WV:[0-9]+]] = load float
// CHECK-NEXT:    br label %[[MERGE]]
// CHECK:       [[MERGE]]:
// CHECK-NEXT:    phi {{.*}}float [ %{{[0-9]+}}, %[[THEN]] ], [ %[[WV]], %[[ELSE]] ]
// b ? u : w: one select.
// CHECK:         %[[C:[0-9]+]] = icmp ne i32 0,
// CHECK-NEXT:    select {{.*}}i1 %[[C]], float %{{[0-9]+}}, float %{{[0-9]+}}
// CHECK-NEXT:    %[[BV:[0-9]+]] = load <3 x i32>
// CHECK-NEXT:    %[[LANES:[0-9]+]] = icmp ne <3 x i32> %[[BV]], zeroinitializer
// CHECK-NEXT:    sext <3 x i1> %[[LANES]] to <3 x i32>
// CHECK-NOT:     inttoptr

// LATER-LABEL: define void @glsl_main()
// LATER-NOT:     inttoptr
// LATER:         ret void
