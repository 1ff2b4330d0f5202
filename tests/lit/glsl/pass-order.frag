// The module passes of a compile: the first pipeline with the
// pre-serialisation update and no writer, the context set-up alone, then
// (no pass requests) an empty adaptor, the offsets, the writer's
// preparation, the writer and the global information; sampler-index
// propagation only for a fragment shader that allows it and whose module
// asks for it (fact 0x400). The pass log leaves adaptors out: the unit test
// sees the empty one.
// RUN: %pxc %s --print-passes 2>&1 >/dev/null | grep '^Running pass' | FileCheck %s
// RUN: %pxc %s --print-passes --sampler-index-propagation --fact-flags=0x400 2>&1 >/dev/null \
// RUN:   | grep '^Running pass' | FileCheck %s --check-prefix=PROPAGATE
// RUN: %pxc %s --print-passes --sampler-index-propagation 2>&1 >/dev/null \
// RUN:   | grep '^Running pass' | FileCheck %s
// RUN: %pxc %s --print-passes --fact-flags=0x400 2>&1 >/dev/null \
// RUN:   | grep '^Running pass' | FileCheck %s
#version 430
void main() {}

// CHECK-NOT: PXWriterPass
// CHECK: Running pass: PreSerializationModuleUpdatePass
// CHECK-NOT: PXWriterPass
// CHECK: Running pass: glslCompilerInitContextPass
// CHECK-NEXT: Running pass: FoldStaticOffsetsPass
// CHECK-NEXT: Running pass: PXWriterPreparePass
// CHECK-NEXT: Running pass: PXWriterPass
// CHECK-NEXT: Running pass: GlobalInfoUpdatePass
// CHECK-NOT: Running pass

// PROPAGATE: Running pass: glslCompilerInitContextPass
// PROPAGATE-NEXT: Running pass: SamplerIndexPropagationPass
// PROPAGATE-NEXT: Running pass: FoldStaticOffsetsPass
