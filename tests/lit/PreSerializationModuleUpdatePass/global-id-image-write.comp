// What the module update reads to see that a compute shader writes its
// image at the global invocation id: the id is kept in a variable, filled
// once with (work-group id times work-group size) plus the local id and
// kept alive by an anchor, and the write's coordinate is a shuffle of a
// load of that variable.
// RUN: %pxc %s --print-ir=first-pipeline | FileCheck %s
#version 310 es
layout(local_size_x = 8, local_size_y = 8) in;
layout(rgba8, binding = 0) writeonly uniform highp image2D img;
void main() { imageStore(img, ivec2(gl_GlobalInvocationID.xy), vec4(1.0)); }

// CHECK-LABEL: define void @glsl_main()
// CHECK: %[[ID:[_A-Za-z0-9]+]] = alloca <3 x i32>
// CHECK-DAG: %[[G0:[0-9]+]] = call i32 @llvm.zyt.ugetgroupid(i32 0)
// CHECK-DAG: %[[G1:[0-9]+]] = call i32 @llvm.zyt.ugetgroupid(i32 1)
// CHECK-DAG: %[[G2:[0-9]+]] = call i32 @llvm.zyt.ugetgroupid(i32 2)
// CHECK-DAG: %[[L0:[0-9]+]] = call i32 @llvm.zyt.ugetlocalid(i32 0)
// CHECK-DAG: %[[L1:[0-9]+]] = call i32 @llvm.zyt.ugetlocalid(i32 1)
// CHECK: %[[E0:[0-9]+]] = insertelement <3 x i32> {{.*}}, i32 %[[L0]], i64 0
// CHECK-NEXT: %[[E:[0-9]+]] = insertelement <3 x i32> %[[E0]], i32 %[[L1]], i64 1
// CHECK: %[[M0:[0-9]+]] = mul i32 %{{[0-9]+}}, %[[G0]]
// CHECK-NEXT: %[[W0:[0-9]+]] = insertelement <3 x i32> undef, i32 %[[M0]], i64 0
// CHECK: %[[M1:[0-9]+]] = mul i32 %{{[0-9]+}}, %[[G1]]
// CHECK-NEXT: %[[W1:[0-9]+]] = insertelement <3 x i32> %[[W0]], i32 %[[M1]], i64 1
// CHECK: %[[M2:[0-9]+]] = mul i32 %{{[0-9]+}}, %[[G2]]
// CHECK-NEXT: %[[W:[0-9]+]] = insertelement <3 x i32> %[[W1]], i32 %[[M2]], i64 2
// CHECK-NEXT: %[[GID:[0-9]+]] = add <3 x i32> %[[W]], %[[E]]
// CHECK-NEXT: store <3 x i32> %[[GID]], <3 x i32>* %[[ID]]
// CHECK-NEXT: call void @"VEM::AnchorVal"({{.*}}, <3 x i32>* nonnull %[[ID]])
// CHECK-NOT: %[[ID]]
// CHECK: %[[V:[0-9]+]] = load <3 x i32>, <3 x i32>* %[[ID]]
// CHECK-NEXT: %[[C:[0-9]+]] = shufflevector <3 x i32> %[[V]], <3 x i32> undef, <2 x i32> <i32 0, i32 1>
// CHECK-NEXT: call void @"{{[^"]*}}VEM::TexWrite_{{[^"]*}}"(%samplerImagePairLocal_s2d %{{[0-9]+}}, <2 x i32> %[[C]],
// CHECK-LABEL: ret void
