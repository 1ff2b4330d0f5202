// enqueue_kernel becomes a call of a generated "::VEM:KernelEnqueue" on the
// block's wrapper kernel, with a null queue, the wrapper's identifier and a
// copy of the range, which the enqueue code completes; the runtime
// functions are declared and the control-buffer ones defined.
// RUN: %pxc -c %s -cl-std=CL2.0 -o %t.bc
// RUN: %pxopt -passes=lower-indirect-calls -S %t.bc | FileCheck %s

// CHECK: @"::VEM::EnqueueLocalMem" = private addrspace(3) global [64 x i8] undef
// CHECK-LABEL: define {{.*}}spir_kernel void @parent(
// CHECK: %range_copy = alloca %struct.ndrange_t
// CHECK-NOT: store %struct.ndrange_t { [3 x i32] [i32 1, i32 1, i32 1]{{.*}}%range_copy
// CHECK: %KernelID = call i32 @"::VEM:GetKernelID"(void (i32 addrspace(1)*, i32)* @"::VEM::EnqueuedKernel")
// CHECK: %source_range = load %struct.ndrange_t, %struct.ndrange_t*
// CHECK-NEXT: store %struct.ndrange_t %source_range, %struct.ndrange_t* %range_copy
// CHECK-NOT: udiv i32
// CHECK: %EnqueueResult = call i32 @"::VEM:KernelEnqueue"(%opencl.queue_t* null, i32 0, %struct.ndrange_t* %range_copy, i32 %KernelID, i32 addrspace(1)* %{{.*}}, i32 %{{.*}})
// The same block enqueued again shares the wrapper and the enqueue code.
// CHECK: %KernelID{{[0-9]+}} = call i32 @"::VEM:GetKernelID"(void (i32 addrspace(1)*, i32)* @"::VEM::EnqueuedKernel")
// CHECK: call i32 @"::VEM:KernelEnqueue"(%opencl.queue_t* null
// A block with a local-memory argument passes its size last; one size at
// every enqueue becomes the child's own local array, and the size passed
// becomes 0.
// CHECK: call i32 @"::VEM:KernelEnqueue.{{[0-9]+}}"(%opencl.queue_t* null, i32 0, %struct.ndrange_t* %range_copy{{[0-9]*}}, i32 %KernelID{{[0-9]+}}, i32 addrspace(1)* %{{.*}}, i64 0)
// CHECK-NOT: __enqueue_kernel
// CHECK: ret void

// CHECK: define void @"::VEM::EnqueuedKernel"(i32 addrspace(1)* %0, i32 %1)
// CHECK-NEXT: entry:
// CHECK-NEXT: %CallContext = alloca
// CHECK: define internal i32 @"::VEM:KernelEnqueue"(%opencl.queue_t* nocapture readonly %queue, i32 %flags, %struct.ndrange_t* nocapture %NDRange, i32 %kernelID, i32 addrspace(1)* nocapture readonly %childArg, i32 %childArg1)
// The group counts and partial sizes are completed first, in the copy.
// CHECK-NOT: call
// CHECK: udiv i32
// CHECK: store i32 %{{[0-9]+}}, i32* %{{[0-9]+}}
// CHECK: urem i32
// CHECK: call i32 @"::VEM:GetMaxNumChildKernels"()
// CHECK: define i32 @"::VEM::CBUF_GetBufferSpace"(
// CHECK: cmpxchg i32 addrspace(5)* %cbufWriteOffset, i32 %writeOffset, i32 %{{.*}} monotonic monotonic
// CHECK: store i32 4, i32* %pError
// CHECK: define void @"::VEM::CBUF_WriteCtrlStream"(
// CHECK: declare noalias i32 addrspace(5)* @"::VEM:GetCtrlStreamBase"()
// CHECK: declare void @"::VEM:MutexLock"(i32){{$}}
// CHECK: define void @"::VEM::EnqueuedKernel.{{[0-9]+}}"(i32 addrspace(1)* %0, i8 addrspace(3)* noalias %1)
// CHECK-NOT: ret void
// CHECK: @"::VEM::EnqueueLocalMem"
// CHECK: define internal i32 @"::VEM:KernelEnqueue.{{[0-9]+}}"({{.*}} %childArg, i64 %localMemorySize)
// The selector of each wrapper type returns the wrapper's place in the list.
// CHECK: define i32 @"::VEM:GetKernelID"(void (i32 addrspace(1)*, i32)* %0)
// CHECK: ret i32 0
// CHECK: define i32 @"::VEM:GetKernelID.{{[0-9]+}}"(
// CHECK: ret i32 1
// CHECK: !opencl.enqueued_kernels = !{![[K0:[0-9]+]], ![[K1:[0-9]+]]}
// CHECK: ![[K0]] = !{void (i32 addrspace(1)*, i32)* @"::VEM::EnqueuedKernel"}

kernel void parent(global int *p, int n) {
  queue_t q = get_default_queue();
  void (^fill)(void) = ^{ p[get_global_id(0)] = n; };
  enqueue_kernel(q, CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(10, 4), fill);
  enqueue_kernel(q, CLK_ENQUEUE_FLAGS_WAIT_KERNEL, ndrange_1D(8, 4), fill);
  enqueue_kernel(q, CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(16),
                 ^(local void *scratch) { p[0] = ((local int *)scratch)[0]; }, 64u);
}
