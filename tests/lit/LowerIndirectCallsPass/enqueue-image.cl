// An image captured by an enqueued block reaches the child as the image
// queries its shared registers hold: data type, order, array size (array
// images only) and pack format, each under its part number.
// RUN: %pxc -c %s -cl-std=CL2.0 -o %t.bc
// RUN: %pxopt -passes=lower-indirect-calls -S %t.bc | FileCheck %s
// The whole build writes and finalises the parent and the wrappers.
// RUN: %pxc %s -cl-std=CL2.0 2>&1 | FileCheck --check-prefix=BUILD %s
// BUILD-DAG: kernel {{[0-9]+}} parent{{$}}
// BUILD-DAG: kernel {{[0-9]+}} ::VEM::EnqueuedKernel{{$}}
// BUILD-DAG: kernel {{[0-9]+}} ::VEM::EnqueuedKernel.1{{$}}
// BUILD-NOT: was not written

// CHECK-LABEL: define internal i32 @"::VEM:KernelEnqueue"(
// CHECK: call i32 @"::VEM:GetArgSharedOffset"(i32 %{{.*}}, i32 1, i32 1)
// CHECK: call i32 @_Z27get_image_channel_data_type20ocl_image2d_array_ro(
// CHECK: call i32 @"::VEM:GetArgSharedOffset"(i32 %{{.*}}, i32 1, i32 2)
// CHECK: call i32 @_Z23get_image_channel_order20ocl_image2d_array_ro(
// CHECK: call i32 @"::VEM:GetArgSharedOffset"(i32 %{{.*}}, i32 1, i32 3)
// CHECK: call i64 @_Z20get_image_array_size20ocl_image2d_array_ro(
// CHECK: call i32 @"::VEM:GetArgSharedOffset"(i32 %{{.*}}, i32 1, i32 5)
// CHECK: call i32 @"::VEM:GetImagePackFormat"(
// The plain image has no array size.
// CHECK-LABEL: define internal i32 @"::VEM:KernelEnqueue.{{[0-9]+}}"(
// CHECK-NOT: get_image_array_size
// CHECK: call i32 {{.*}}@"::VEM:GetImagePackFormat"
// CHECK-NOT: get_image_array_size
// CHECK: {{^}}}
kernel void parent(read_only image2d_array_t a, read_only image2d_t b, global int *o) {
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(4),
                 ^{ o[0] = get_image_channel_order(a); });
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(4),
                 ^{ o[1] = get_image_channel_order(b); });
}
