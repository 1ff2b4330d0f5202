// An out argument's l-value is evaluated before the call, once: its index
// expressions run there, their postfix steps are applied there, and the
// value goes back, after the call, to the element they chose. A built-in's
// out argument, read before the call, is written back at the index values
// of the read without stepping them again.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 430
layout(local_size_x = 1) in;
layout(std430, binding = 0) buffer Data {
  float values[8];
  int counts[4];
};
uniform int start;
int calls = 0;

int pick() { return calls++; }
void fill(out float x) { x = 1.0; }
void fillInt(out int x) { x = 2; }

subroutine void Fill(out float x);
subroutine(Fill) void fillByName(out float x) { x = 3.0; }
subroutine uniform Fill fillBySubroutine;

float postfixInAnOutArgument() {
  int i = start;
  fill(values[i++]);
  return float(i);
}

float postfixInAConvertedOutArgument() {
  int i = start;
  fillInt(values[i++]);
  return float(i);
}

float callInAnOutArgumentsIndex() {
  fill(values[pick()]);
  return float(calls);
}

float postfixInASubroutinesOutArgument() {
  int i = start;
  fillBySubroutine(values[i++]);
  return float(i);
}

float postfixInABuiltInsOutArgument() {
  int i = start;
  float whole = modf(values[7], values[i++]);
  return whole + float(i);
}

void main() {
  values[0] = postfixInAnOutArgument() + postfixInAConvertedOutArgument() +
              callInAnOutArgumentsIndex() + postfixInASubroutinesOutArgument() +
              postfixInABuiltInsOutArgument();
}

// The index is read and stepped before the call, the value stored at the
// old index after it; i is raised once.
// CHECK-LABEL: define private float @postfixInAnOutArgument(
// CHECK:       %[[OLD:[0-9]+]] = load i32, i32 addrspace(10)*
// CHECK-NEXT:  %[[NEW:[0-9]+]] = add i32 %[[OLD]], 1
// CHECK-NEXT:  call void @fill(
// CHECK-NEXT:  %[[V:[0-9]+]] = load float
// CHECK-NEXT:  %[[BACK:[0-9]+]] = getelementptr {{.*}}, i32 0, i32 %[[OLD]], i32 0
// CHECK-NEXT:  store float %[[V]], float addrspace(1)* %[[BACK]]
// CHECK-NEXT:  sitofp i32 %[[NEW]] to float

// CHECK-LABEL: define private float @postfixInAConvertedOutArgument(
// CHECK:       %[[OLD:[0-9]+]] = load i32, i32 addrspace(10)*
// CHECK-NEXT:  %[[NEW:[0-9]+]] = add i32 %[[OLD]], 1
// CHECK-NEXT:  call void @fillInt(
// CHECK-NEXT:  %[[V:[0-9]+]] = load i32
// CHECK-NEXT:  %[[F:[0-9]+]] = sitofp i32 %[[V]] to float
// CHECK-NEXT:  %[[BACK:[0-9]+]] = getelementptr {{.*}}, i32 0, i32 %[[OLD]], i32 0
// CHECK-NEXT:  store float %[[F]], float addrspace(1)* %[[BACK]]
// CHECK-NEXT:  sitofp i32 %[[NEW]] to float

// The index's call runs once, before the call it is an argument of.
// CHECK-LABEL: define private float @callInAnOutArgumentsIndex(
// CHECK:       %[[K:[0-9]+]] = call i32 @pick(
// CHECK-NEXT:  call void @fill(
// CHECK-NEXT:  %[[V:[0-9]+]] = load float
// CHECK-NEXT:  %[[BACK:[0-9]+]] = getelementptr {{.*}}, i32 0, i32 %[[K]], i32 0
// CHECK-NEXT:  store float %[[V]], float addrspace(1)* %[[BACK]]
// CHECK-NOT:   call i32 @pick(
// CHECK:       ret float

// CHECK-LABEL: define private float @postfixInASubroutinesOutArgument(
// CHECK:       %[[OLD:[0-9]+]] = load i32, i32 addrspace(10)*
// CHECK-NEXT:  %[[NEW:[0-9]+]] = add i32 %[[OLD]], 1
// CHECK:       call void @"@sub_type@Fill"(
// CHECK-NEXT:  %[[V:[0-9]+]] = load float
// CHECK-NEXT:  %[[BACK:[0-9]+]] = getelementptr {{.*}}, i32 0, i32 %[[OLD]], i32 0
// CHECK-NEXT:  store float %[[V]], float addrspace(1)* %[[BACK]]
// CHECK-NEXT:  sitofp i32 %[[NEW]] to float

// The argument is read, and written back, at the index's old value; i is
// raised once, when the argument is read.
// CHECK-LABEL: define private float @postfixInABuiltInsOutArgument(
// CHECK:       %[[OLD:[0-9]+]] = load i32, i32 addrspace(10)*
// CHECK:       %[[READ:[0-9]+]] = getelementptr {{.*}}, i32 0, i32 %[[OLD]], i32 0
// CHECK-NEXT:  %[[NEW:[0-9]+]] = add i32 %[[OLD]], 1
// CHECK-NEXT:  load float, float addrspace(1)* %[[READ]]
// CHECK:       call {{.*}} @_Z4modffPf(
// CHECK-NEXT:  %[[V:[0-9]+]] = load float
// CHECK-NEXT:  %[[BACK:[0-9]+]] = getelementptr {{.*}}, i32 0, i32 %[[OLD]], i32 0
// CHECK-NEXT:  store float %[[V]], float addrspace(1)* %[[BACK]]
// CHECK-NEXT:  sitofp i32 %[[NEW]] to float
