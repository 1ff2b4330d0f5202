// Sub-group instructions for sub-group sizes S = 1, 32 and 128 in a task of
// 128 lanes. A ballot of S = 1 is the predicate; of S = 32 the hardware's
// 128-bit ballot shifted to the sub-group's first lane and cut to 32 bits;
// of S = 128 the whole mask in four words. Reductions and scans become
// clustered calls when a task holds several sub-groups, and their S = 1
// forms give the value or the operation's identity. A vote runs once per
// sub-group in a loop; a quad swap needs no S = 1 shortcut.
// RUN: glslangValidator -V --target-env vulkan1.1 %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan --subgroup-size 1 --print-ir=translation %t.spv > %t.1.ll
// RUN: %pxc --vulkan --subgroup-size 32 --print-ir=translation %t.spv > %t.32.ll
// RUN: %pxc --vulkan --subgroup-size 128 --print-ir=translation %t.spv > %t.128.ll
// RUN: llvm-as-14 %t.1.ll -o /dev/null
// RUN: llvm-as-14 %t.32.ll -o /dev/null
// RUN: llvm-as-14 %t.128.ll -o /dev/null
// RUN: FileCheck %s --check-prefix=S1 < %t.1.ll
// RUN: FileCheck %s --check-prefix=S32 < %t.32.ll
// RUN: FileCheck %s --check-prefix=S128 < %t.128.ll
#version 450
#extension GL_KHR_shader_subgroup_arithmetic : enable
#extension GL_KHR_shader_subgroup_ballot : enable
#extension GL_KHR_shader_subgroup_quad : enable
#extension GL_KHR_shader_subgroup_vote : enable
layout(local_size_x = 128) in;
layout(std430, binding = 0) buffer Data {
  uint u[4];
  int i[4];
  float f[4];
  uvec4 ballot;
} d;
void main() {
  uint x = d.u[0];
  d.ballot = subgroupBallot(x > 3u);
  d.u[1] = subgroupBallotBitCount(d.ballot);
  d.u[2] = subgroupAdd(x);
  d.i[0] = subgroupExclusiveMin(d.i[1]);
  d.f[0] = subgroupExclusiveMax(d.f[1]);
  d.f[2] = subgroupQuadSwapDiagonal(d.f[3]);
  d.u[3] = subgroupAll(x == 0u) ? 1u : 0u;
}

// S1: [[P:%[0-9]+]] = icmp ugt i32 %{{.*}}, 3
// S1: [[WIDE:%[0-9]+]] = zext i1 [[P]] to i128
// S1-NEXT: [[LOW:%[0-9]+]] = trunc i128 [[WIDE]] to i32
// S1-NEXT: insertelement <4 x i32> zeroinitializer, i32 [[LOW]], i64 0
// The bit count of one lane is the mask's low bit.
// S1: and i32 %{{[0-9]+}}, 1
// S1-NOT: subgroupReduce
// Exclusive scans give the identities: the largest int, minus infinity.
// S1: store i32 2147483647,
// S1: store float 0xFFF0000000000000,
// S1: [[LANE:%[0-9]+]] = load i32, i32* @"_I16VEM::InstanceNumj"
// S1-NEXT: [[OTHER:%[0-9]+]] = xor i32 [[LANE]], 3
// S1-NEXT: call {{.*}} float @"_Z22::VEM::subgroupShufflefjj"(float %{{[^ ]+}}, i32 [[OTHER]], i32 0)
// S1-NOT: subgroupAll

// S32: [[B:%[0-9]+]] = call i128 @"_Z21::VEM::subgroupBalloth"(i8
// S32-NEXT: [[LANE:%[0-9]+]] = load i32, i32* @"_I16VEM::InstanceNumj"
// S32-NEXT: [[LANE2:%[0-9]+]] = load i32, i32* @"_I16VEM::InstanceNumj"
// S32-NEXT: [[IN:%[0-9]+]] = urem i32 [[LANE2]], 32
// S32-NEXT: [[FIRST:%[0-9]+]] = sub i32 [[LANE]], [[IN]]
// S32-NEXT: [[SHIFT:%[0-9]+]] = zext i32 [[FIRST]] to i128
// S32-NEXT: [[OWN:%[0-9]+]] = lshr i128 [[B]], [[SHIFT]]
// S32-NEXT: [[MASK:%[0-9]+]] = trunc i128 [[OWN]] to i32
// S32-NEXT: [[ACTIVE:%[0-9]+]] = and i32 [[MASK]], -1
// S32-NEXT: insertelement <4 x i32> zeroinitializer, i32 [[ACTIVE]], i64 0
// S32: call i32 @llvm.ctpop.i32(
// S32: call i32 @"_Z33::VEM::subgroupClusteredReduceAddjj"(i32 %{{[^ ]+}}, i32 32)
// S32: call i32 @"_Z36::VEM::subgroupClusteredExclusiveMinij"(i32 %{{[^ ]+}}, i32 32)
// S32: call {{.*}} float @"_Z36::VEM::subgroupClusteredExclusiveMaxfj"(float %{{[^ ]+}}, i32 32)
// S32: call {{.*}} float @"_Z22::VEM::subgroupShufflefjj"(
// The vote runs once per sub-group: four times, guarded by lane / 32.
// S32: [[GROUP:%[0-9]+]] = udiv i32 %{{[0-9]+}}, 32
// S32: [[I:%[0-9]+]] = phi i32 [ 0, %{{[^ ]+}} ], [ [[NEXT:%[0-9]+]], %{{[0-9]+}} ]
// S32-NEXT: [[MINE:%[0-9]+]] = icmp eq i32 [[GROUP]], [[I]]
// S32: call i8 @"_Z18::VEM::subgroupAllh"(i8
// S32: [[NEXT]] = add i32 [[I]], 1
// S32-NEXT: icmp ult i32 [[NEXT]], 4

// S128: call i128 @"_Z21::VEM::subgroupBalloth"(i8
// S128: insertelement <4 x i32> zeroinitializer, i32 %{{[0-9]+}}, i64 0
// S128: lshr i128 %{{[0-9]+}}, 96
// S128: insertelement <4 x i32> %{{[0-9]+}}, i32 %{{[0-9]+}}, i64 3
// S128: [[COUNT:%[0-9]+]] = call i128 @llvm.ctpop.i128(
// S128-NEXT: trunc i128 [[COUNT]] to i32
// S128: call i32 @"_Z24::VEM::subgroupReduceAddj"(
// S128: call i32 @"_Z27::VEM::subgroupExclusiveMini"(
// S128: call {{.*}} float @"_Z27::VEM::subgroupExclusiveMaxf"(
// S128: call i8 @"_Z18::VEM::subgroupAllh"(i8
// S128-NOT: udiv
