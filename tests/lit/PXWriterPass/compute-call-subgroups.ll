; Sub-group operations, the instance number and the byte dot product. A
; scan or reduction takes its kind and operation from the name and its
; signedness from the mangled parameter (unsigned for j); 64-bit values go
; through the pair form, low and high words apart. The legalised ballot is
; a ballot. Shuffle widths are clamped to 0xFFFFFFF. Every sub-group
; operation marks the record.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; Without sub-group operations: the instance number alone does not mark
; the record; its sub-group form does.
; CHECK-LABEL: record 0 kernel "instance"
; CHECK: usesSubgroups 0
; CHECK-LABEL: record 1 kernel "instanceForSubgroup"
; CHECK: usesSubgroups 1

; CHECK-LABEL: record 2 kernel "subgroups"
; CHECK: usesSubgroups 1
; CHECK: sg.all{{.*}}, [[X:2:3]].xxxx(t4)
; CHECK: sg.any{{.*}}, [[X]].xxxx(t4)
;   subgroupEqual: the first active value, compared, voted, selected.
; CHECK: sg.first [[F:0:[0-9]+]].x(t4), [[X]].xxxx(t4)
; CHECK-NEXT: eq [[EQ:0:[0-9]+]].x(t5), [[F]].xxxx(t4), [[X]].xxxx(t4)
; CHECK-NEXT: sg.all [[ALL:0:[0-9]+]].x(t5), [[EQ]].xxxx(t5)
; CHECK-NEXT: sel{{.*}}, [[ALL]].xxxx(t5), 15:0x1.xxxx(t5), 15:0x0.xxxx(t5)
; CHECK: ballot{{.*}}, [[X]].xxxx(t4)
; CHECK: ballot{{.*}}, [[X]].xxxx(t4)
; CHECK: sg.first{{.*}}, [[X]].xxxx(t4)
; CHECK: bcast{{.*}}, [[X]].xxxx(t4), 15:0x3.xxxx(t4), 15:0x8.xxxx(t5)
; CHECK: bcast{{.*}}, [[X]].xxxx(t4), 15:0x5.xxxx(t4), 15:0x0.xxxx(t5)
;   Clustered reduce min of uint: kind 0, 32 bits, cluster 4.
; CHECK: sg.min{{.*}}, {{.*}}(t5), [[X]].xxxx(t5), 15:0x0.xxxx(t5), 15:0x20.xxxx(t5), 15:0x4.xxxx(t5)
;   Exclusive add of int: kind 2.
; CHECK: sg.add{{.*}}, {{.*}}(t4), [[X]].xxxx(t4), 15:0x2.xxxx(t5), 15:0x20.xxxx(t5), 15:0x0.xxxx(t5)
;   Inclusive max of long: the halves apart, then back.
; CHECK: mov [[LO:0:[0-9]+]].x(t4), [[L:2:4]].xxxx(t4)
; CHECK-NEXT: mov [[HI:0:[0-9]+]].x(t4), [[L]].yyyy(t4)
; CHECK-NEXT: sg.max64 [[RL:0:[0-9]+]].x(t4), [[RH:0:[0-9]+]].x(t4), [[LO]].xxxx(t4), [[HI]].xxxx(t4), 15:0x1.xxxx(t5), 15:0x40.xxxx(t5), 15:0x0.xxxx(t5)
; CHECK-NEXT: mov [[R:0:[0-9]+]].x(t4), [[RL]].xxxx(t4)
; CHECK-NEXT: mov [[R]].y^0x2(t4), [[RH]].xxxx(t4)
; CHECK: shuffle{{.*}}, [[X]].xxxx(t4), 15:0x1.xxxx(t4), 15:0x1.xxxx(t5), 15:0xfffffff.xxxx(t5)
; CHECK: shuffle{{.*}}, [[X]].xxxx(t4), 15:0x2.xxxx(t4), 15:0x0.xxxx(t5), 15:0x10.xxxx(t5)
;   The instance number register, kind 7 number 10.
; CHECK: mov [[I:0:[0-9]+]].x(t4), 7:10.xxxx(t4)
; CHECK: dp4a.u8{{.*}}, [[X]].xxxx(t4), [[X]].xxxx(t4), [[I]].xxxx(t4)

declare i32 @"::VEM::subgroupAll"(i32)
declare i32 @"::VEM::subgroupAny"(i32)
declare i32 @"::VEM::subgroupEqual"(i32)
declare <4 x i32> @"::VEM::subgroupBallot"(i32)
declare <4 x i32> @"::VEM::subgroupBallotLegalised"(i32)
declare i32 @"::VEM::subgroupBroadcastFirst"(i32)
declare i32 @"::VEM::subgroupBroadcastClustered"(i32, i32, i32)
declare i32 @"::VEM::subgroupBroadcast"(i32, i32)
declare i32 @"_Z33::VEM::subgroupClusteredReduceMinjj"(i32, i32)
declare i32 @"_Z27::VEM::subgroupExclusiveAddi"(i32)
declare i64 @"_Z27::VEM::subgroupInclusiveMaxl"(i64)
declare i32 @"::VEM::subgroupShuffleXor"(i32, i32, i32)
declare i32 @"::VEM::subgroupShuffle"(i32, i32, i32)
declare i32 @"::VEM::GetInstanceNum"()
declare i32 @"VEM::DotU8"(i32, i32, i32)
define spir_kernel void @subgroups(i32 addrspace(1)* %out, <4 x i32> addrspace(1)* %b, i64 addrspace(1)* %w, i32 %x, i64 %l) {
entry:
  %all = call i32 @"::VEM::subgroupAll"(i32 %x)
  store volatile i32 %all, i32 addrspace(1)* %out
  %any = call i32 @"::VEM::subgroupAny"(i32 %x)
  store volatile i32 %any, i32 addrspace(1)* %out
  %eq = call i32 @"::VEM::subgroupEqual"(i32 %x)
  store volatile i32 %eq, i32 addrspace(1)* %out
  %bal = call <4 x i32> @"::VEM::subgroupBallot"(i32 %x)
  store volatile <4 x i32> %bal, <4 x i32> addrspace(1)* %b
  %ball = call <4 x i32> @"::VEM::subgroupBallotLegalised"(i32 %x)
  store volatile <4 x i32> %ball, <4 x i32> addrspace(1)* %b
  %bf = call i32 @"::VEM::subgroupBroadcastFirst"(i32 %x)
  store volatile i32 %bf, i32 addrspace(1)* %out
  %bc = call i32 @"::VEM::subgroupBroadcastClustered"(i32 %x, i32 3, i32 8)
  store volatile i32 %bc, i32 addrspace(1)* %out
  %bp = call i32 @"::VEM::subgroupBroadcast"(i32 %x, i32 5)
  store volatile i32 %bp, i32 addrspace(1)* %out
  %cr = call i32 @"_Z33::VEM::subgroupClusteredReduceMinjj"(i32 %x, i32 4)
  store volatile i32 %cr, i32 addrspace(1)* %out
  %ex = call i32 @"_Z27::VEM::subgroupExclusiveAddi"(i32 %x)
  store volatile i32 %ex, i32 addrspace(1)* %out
  %in = call i64 @"_Z27::VEM::subgroupInclusiveMaxl"(i64 %l)
  store volatile i64 %in, i64 addrspace(1)* %w
  %sx = call i32 @"::VEM::subgroupShuffleXor"(i32 %x, i32 1, i32 268435456)
  store volatile i32 %sx, i32 addrspace(1)* %out
  %sp = call i32 @"::VEM::subgroupShuffle"(i32 %x, i32 2, i32 16)
  store volatile i32 %sp, i32 addrspace(1)* %out
  %inst = call i32 @"::VEM::GetInstanceNum"()
  store volatile i32 %inst, i32 addrspace(1)* %out
  %dot = call i32 @"VEM::DotU8"(i32 %x, i32 %x, i32 %inst)
  store volatile i32 %dot, i32 addrspace(1)* %out
  ret void
}
declare i32 @"::VEM::GetInstanceNumForSubgroup"()
define spir_kernel void @instance(i32 addrspace(1)* %out) {
  %i = call i32 @"::VEM::GetInstanceNum"()
  store i32 %i, i32 addrspace(1)* %out
  ret void
}
define spir_kernel void @instanceForSubgroup(i32 addrspace(1)* %out) {
  %i = call i32 @"::VEM::GetInstanceNumForSubgroup"()
  store i32 %i, i32 addrspace(1)* %out
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
