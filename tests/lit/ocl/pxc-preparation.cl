// The OpenCL preparation passes on kernels of their own, through the
// OpenCL pipeline up to the writer (verified after every pass) and through
// the whole road: work-item marks, copies of by-value arguments, pipe
// bodies, image-array layer clamps and sampler-less reads.
// RUN: %pxc -c %s -cl-std=CL2.0 -o %t.bc
// RUN: pxopt -passes='opencl-pipeline<no-writer>' -S %t.bc | FileCheck %s
// RUN: %pxc %s -cl-std=CL2.0 | FileCheck %s --check-prefix=LIST

// The kernels come sorted by name, each with the ids it uses.
// LIST-LABEL: kernel "consumer_group"
// LIST:         usedIds 0xb
// LIST-LABEL: kernel "layers"
// LIST:         usedIds 0x0
// LIST-LABEL: kernel "producer"
// LIST:         usedIds 0x2
// LIST-LABEL: kernel "samplerless"
// LIST-LABEL: kernel "shared_a"
// LIST:         usedIds 0x3
// LIST-LABEL: kernel "shared_b"
// LIST:         usedIds 0x6

typedef struct { int key; float value; } Record;
typedef struct { float scale; int offset; } Params;

int twice(int x) { return x * 2 + (int)get_global_id(0); }

// Both kernels reach get_global_id through the shared helper.
// CHECK: define {{.*}}void @shared_a({{.*}} !uses_local_id [[ONE:![0-9]+]] !uses_global_id [[ONE]] {
__attribute__((reqd_work_group_size(8, 1, 1)))
kernel void shared_a(global int *out) {
  out[get_local_id(0)] = twice(out[0]);
}

// The by-value struct is read once, at the start.
// CHECK: define {{.*}}void @shared_b({{.*}} !uses_global_id [[ONE]] !uses_work_id [[ONE]] {
// CHECK-NEXT:  entry:
// CHECK-NEXT:    %castBurstBase = addrspacecast %struct.Params* %p
kernel void shared_b(global int *out, Params p) {
  out[get_group_id(0)] = twice(out[1]) + p.offset + (int)p.scale;
}

// A write through a private packet and a work-group reservation: the pipe
// bodies read the pipe's fields.
// CHECK: define {{.*}}void @producer({{.*}} !uses_global_id [[ONE]] {
// CHECK:         getelementptr inbounds %opencl.pipe_wo_t, %opencl.pipe_wo_t addrspace(1)* %out, i32 0, i32 4
// CHECK: define {{.*}}void @consumer_group({{.*}} !uses_local_id [[ONE]] !uses_global_id [[ONE]] !uses_local_size [[ONE]] {
kernel void producer(global const Record *in, write_only pipe Record out) {
  Record r = in[get_global_id(0)];
  write_pipe(out, &r);
}

kernel void consumer_group(read_only pipe int in, global int *out) {
  reserve_id_t id = work_group_reserve_read_pipe(in, get_local_size(0));
  if (is_valid_reserve_id(id)) {
    int v;
    read_pipe(in, id, get_local_id(0), &v);
    out[get_global_id(0)] = v;
    work_group_commit_read_pipe(in, id);
  }
}

// A sampler argument may address anything: both layers are clamped.
// CHECK-LABEL: define {{.*}}void @layers(
// CHECK:         %clampZero = call i32 @llvm.zyt.max.i32(i32 %clampMin, i32 0)
// CHECK:         %clamped = insertelement <4 x i32> <i32 1, i32 2, i32 3, i32 0>, i32 %clampZero, i64 2
// CHECK:         call {{.*}}<4 x float> @_Z11read_imagef20ocl_image2d_array_ro11ocl_samplerDv4_i({{.*}}, <4 x i32> {{.*}}%clamped)
// CHECK:         call float @llvm.maxnum.f32(
// CHECK:         call {{.*}}<4 x float> @_Z11read_imagef20ocl_image2d_array_ro11ocl_samplerDv4_f({{.*}}, <4 x float> {{.*}}%clamped{{[0-9]+}})
kernel void layers(read_only image2d_array_t img, sampler_t s, global float4 *out) {
  out[0] = read_imagef(img, s, (int4)(1, 2, 3, 0));
  out[1] = read_imagef(img, s, (float4)(0.5f, 0.5f, 2.5f, 0.0f));
}

// CHECK-LABEL: define {{.*}}void @samplerless(
// CHECK:         call <4 x float> @_Z11read_imagef{{[^(]*}}(%opencl.image2d_ro_t addrspace(1)* %img, i32 16, <2 x i32> <i32 1, i32 2>)
kernel void samplerless(read_only image2d_t img, global float4 *out) {
  out[0] = read_imagef(img, (int2)(1, 2));
}

// CHECK: [[ONE]] = !{i32 1}
