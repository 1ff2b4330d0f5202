// An array of storage blocks read at a constant and at a dynamic index, and
// .length() of runtime arrays: the block index scales into the base
// address's descriptor offset, and the length comes from the buffer's range
// less the members before the runtime array, divided by its stride.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %t.spv | FileCheck %s
// RUN: %pxc --vulkan --print-ir=translation %t.spv | FileCheck %s --check-prefix=IR
#version 450
layout(local_size_x = 1) in;
layout(std430, set = 0, binding = 0) buffer Block { uint value; float tail[]; } blocks[4];
layout(std430, set = 1, binding = 0) buffer Out { uint result[]; } outs;
layout(push_constant) uniform Push { uint which; } pc;
void main() {
  outs.result[0] = blocks[2].value;
  outs.result[1] = blocks[pc.which].value;
  outs.result[2] = uint(blocks[1].tail.length());
  outs.result[3] = uint(outs.result.length());
}

// CHECK: program kind 3
// CHECK: bank 27 [0,1]
// The four descriptors of blocks, four slots each, in set 0's bank.
// CHECK-NEXT: bank 31 [0,16]
// CHECK: insts
// CHECK-COUNT-2: ld.g
// CHECK: st.g
// CHECK: ret

// IR: define {{.*}}main()
// Constant index 2: the third descriptor.
// IR: call %Block addrspace(1)* @"_Z{{[0-9]+}}VEM::GetSSBOBaseAddress{{[^"]*}}"(i32 0, i32 0, i32 8)
// IR: load i32, i32 addrspace(1)*
// IR: call %Out addrspace(1)* @"_Z{{[0-9]+}}VEM::GetSSBOBaseAddress{{[^"]*}}"(i32 1, i32 0, i32 0)
// IR: store i32
// Dynamic index from the push constants.
// IR: [[WHICH:%[^ ]+]] = load i32, i32 addrspace(10)* getelementptr inbounds (%Push
// IR: [[OFFSET:%[^ ]+]] = mul i32 [[WHICH]], 4
// IR: call %Block addrspace(1)* @"_Z{{[0-9]+}}VEM::GetSSBOBaseAddress{{[^"]*}}"(i32 0, i32 0, i32 [[OFFSET]])
// IR: load i32, i32 addrspace(1)*
// IR: store i32
// blocks[1].tail.length(): (range - 4) / 4.
// IR: [[RANGE:%[^ ]+]] = call i32 @"_Z{{[0-9]+}}VEM::GetSSBORange{{[^"]*}}"(i32 0, i32 0, i32 4)
// IR: [[BYTES:%[^ ]+]] = sub i32 [[RANGE]], 4
// IR: [[COUNT:%[^ ]+]] = udiv i32 [[BYTES]], 4
// IR: store i32 [[COUNT]]
// outs.result.length(): range / 4.
// IR: [[RANGE2:%[^ ]+]] = call i32 @"_Z{{[0-9]+}}VEM::GetSSBORange{{[^"]*}}"(i32 1, i32 0, i32 0)
// IR: [[BYTES2:%[^ ]+]] = sub i32 [[RANGE2]], 0
// IR: [[COUNT2:%[^ ]+]] = udiv i32 [[BYTES2]], 4
// IR: store i32 [[COUNT2]]
