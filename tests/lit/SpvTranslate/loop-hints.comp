// Loop controls reach LLVM's loop passes: the loop node goes on the latch's
// branch (the back edge), where LoopInfo looks for it, and branch weights
// under !prof. LLVM's unroller then follows the hints: the Unroll loop of
// 64 iterations, too large for its default threshold, unrolls fully, and
// the DontUnroll loop of 4 iterations, which it would unroll by default,
// stays. Without the nodes it does the opposite of both.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan --print-ir=translation %t.spv > %t.ll
// RUN: llvm-as-14 %t.ll -o /dev/null
// RUN: FileCheck %s --check-prefix=IR < %t.ll
// RUN: opt-14 -S -passes='sroa,loop-simplify,loop(loop-rotate),loop-unroll' %t.ll \
// RUN:   | FileCheck %s --check-prefix=HINTED
// RUN: sed -e 's/, !llvm.loop ![0-9]*//' %t.ll \
// RUN:   | opt-14 -S -passes='sroa,loop-simplify,loop(loop-rotate),loop-unroll' \
// RUN:   | FileCheck %s --check-prefix=DEFAULT
#version 450
#extension GL_EXT_control_flow_attributes : enable
layout(local_size_x = 64) in;
layout(std430, binding = 0) buffer Data { float v[]; } d;
void main() {
  uint i = gl_GlobalInvocationID.x;
  float acc = 0.0;
  [[unroll]] for (int k = 0; k < 64; ++k)
    acc += d.v[i * 64u + uint(k)] * d.v[k];
  [[dont_unroll]] for (int k = 0; k < 4; ++k)
    acc = acc * 0.5 + d.v[k];
  d.v[i] = acc;
}

// The loop's entry and its exit branch carry no node; the back edge does.
// IR: define {{.*}}main()
// IR: br label %[[HEADER1:[^ ]+]]{{$}}
// IR: [[HEADER1]]:
// IR: br i1 %{{[^ ]+}}, label %{{[^ ]+}}, label %{{[^ ,]+}}{{$}}
// IR: br label %[[HEADER1]], !llvm.loop ![[UNROLL:[0-9]+]]
// IR: br label %[[HEADER2:[^ ]+]]{{$}}
// IR: [[HEADER2]]:
// IR: br label %[[HEADER2]], !llvm.loop ![[KEEP:[0-9]+]]
// IR: ![[UNROLL]] = distinct !{![[UNROLL]], ![[ENABLE:[0-9]+]]}
// IR: ![[ENABLE]] = !{!"llvm.loop.unroll.enable"}
// IR: ![[KEEP]] = distinct !{![[KEEP]], ![[DISABLE:[0-9]+]]}
// IR: ![[DISABLE]] = !{!"llvm.loop.unroll.disable"}

// 64 products of the unrolled loop, one step of the kept one.
// HINTED-COUNT-65: fmul
// HINTED-NOT: fmul
// HINTED: !"llvm.loop.unroll.disable"

// DEFAULT-COUNT-5: fmul
// DEFAULT-NOT: fmul
