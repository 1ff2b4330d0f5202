// A target that is read and written (a compound assignment, a prefix or
// postfix increment) evaluates its index expressions once: the read and
// the write take the same index values, and the postfix step applied when
// the statement ends writes the element that was read, on the path that
// read it when the operand is evaluated on one path only. An inout argument
// is copied back to the element it was read from.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 430
layout(local_size_x = 1) in;
layout(std430, binding = 0) buffer Data {
  float values[8];
  vec4 rows[4];
  mat3 frames[2];
  int counts[4];
};
uniform int start;

float preIncrementIndex() {
  float a[4] = float[4](1.0, 2.0, 3.0, 4.0);
  int i = start;
  a[++i] += 1.0;
  return a[0] + float(i);
}

float sequenceIndex() {
  float a[4] = float[4](1.0, 2.0, 3.0, 4.0);
  int i = start;
  a[(i++, 2)] += 1.0;
  return a[0] + float(i);
}

float bufferMembers() {
  int i = start;
  values[++i] *= 2.0;
  rows[++i].x *= 2.0;
  rows[++i].yz -= vec2(1.0);
  frames[++i][1] -= 1.0;
  return float(i);
}

float postfixOfElement() {
  float a[4] = float[4](1.0, 2.0, 3.0, 4.0);
  int i = start;
  a[i++]++;
  return a[0] + float(i);
}

float prefixOfElement() {
  float a[4] = float[4](1.0, 2.0, 3.0, 4.0);
  int i = start;
  ++a[++i];
  return a[0] + float(i);
}

float postfixInTheIndexsIndex() {
  float a[4] = float[4](1.0, 2.0, 3.0, 4.0);
  int i = start;
  a[counts[i++]++] += 1.0;
  return a[0] + float(i);
}

float postfixInARightOperand() {
  float a[4] = float[4](1.0, 2.0, 3.0, 4.0);
  int i = start;
  bool t = values[5] > 0.0 && a[i++]++ > 0.0;
  return a[0] + float(i) + float(t);
}

void raise(inout float x) { x += 1.0; }

float postfixInAnInoutArgument() {
  int i = start;
  raise(values[i++]);
  return float(i);
}

void main() {
  values[0] = preIncrementIndex() + sequenceIndex() + bufferMembers() + postfixOfElement() +
              prefixOfElement() + postfixInTheIndexsIndex() + postfixInARightOperand() +
              postfixInAnInoutArgument();
}

// CHECK-LABEL: define private float @preIncrementIndex()
// CHECK:       %[[I:[0-9]+]] = add i32 %{{[0-9]+}}, 1
// CHECK-NEXT:  getelementptr {{.*}}, i32 0, i32 %[[I]], i32 0
// CHECK-NEXT:  load float
// CHECK-NEXT:  fadd
// CHECK-NEXT:  %[[AT:[0-9]+]] = getelementptr {{.*}}, i32 0, i32 %[[I]], i32 0
// CHECK-NEXT:  store float %{{[0-9]+}}, float* %[[AT]]
// CHECK-NOT:   add i32
// CHECK:       sitofp i32 %[[I]] to float

// CHECK-LABEL: define private float @sequenceIndex()
// CHECK:       %[[I:[0-9]+]] = add i32 %{{[0-9]+}}, 1
// CHECK-NOT:   add i32
// CHECK:       sitofp i32 %[[I]] to float

// Each of the four steps raises i once, the read and the write of its
// element at the same index.
// CHECK-LABEL: define private float @bufferMembers()
// CHECK:       %[[I1:[0-9]+]] = add i32 %{{[0-9]+}}, 1
// CHECK-NOT:   add i32
// CHECK:       fmul
// CHECK-NEXT:  %[[AT1:[0-9]+]] = getelementptr {{.*}}, i32 0, i32 %[[I1]], i32 0
// CHECK-NEXT:  store float %{{[0-9]+}}, float addrspace(1)* %[[AT1]]
// CHECK-NEXT:  load
// CHECK-NEXT:  %[[I2:[0-9]+]] = add i32 %[[I1]], 1
// CHECK-NOT:   add i32
// CHECK:       fmul
// CHECK-NEXT:  %[[AT2:[0-9]+]] = getelementptr {{.*}}, i32 0, i32 %[[I2]], i32 0
// CHECK:       bitcast <4 x float> addrspace(1)* %[[AT2]]
// CHECK:       %[[I3:[0-9]+]] = add i32 %[[I2]], 1
// CHECK-NOT:   add i32
// CHECK:       fsub
// CHECK-NEXT:  %[[AT3:[0-9]+]] = getelementptr {{.*}}, i32 0, i32 %[[I3]], i32 0
// CHECK:       bitcast <4 x float> addrspace(1)* %[[AT3]]
// CHECK:       %[[I4:[0-9]+]] = add i32 %[[I3]], 1
// CHECK-NOT:   add i32
// CHECK:       fsub
// CHECK-NEXT:  %[[AT4:[0-9]+]] = getelementptr {{.*}}, i32 0, i32 %[[I4]], i32 0
// CHECK-NEXT:  %[[COLUMN:[0-9]+]] = getelementptr %m3x3, %m3x3 addrspace(1)* %[[AT4]]
// CHECK-NEXT:  store <3 x float> %{{[0-9]+}}, <3 x float> addrspace(1)* %[[COLUMN]]
// CHECK-NOT:   add i32
// CHECK:       sitofp i32 %[[I4]] to float

// The element raised is the one at the index's old value.
// CHECK-LABEL: define private float @postfixOfElement()
// CHECK:       %[[OLD:[0-9]+]] = load i32, i32 addrspace(10)*
// CHECK:       %[[NEW:[0-9]+]] = add i32 %[[OLD]], 1
// CHECK-NEXT:  getelementptr {{.*}}, i32 0, i32 %[[OLD]], i32 0
// CHECK-NEXT:  load float
// CHECK-NEXT:  fadd
// CHECK-NEXT:  %[[AT:[0-9]+]] = getelementptr {{.*}}, i32 0, i32 %[[OLD]], i32 0
// CHECK-NEXT:  store float %{{[0-9]+}}, float* %[[AT]]
// CHECK:       sitofp i32 %[[NEW]] to float

// CHECK-LABEL: define private float @prefixOfElement()
// CHECK:       %[[I:[0-9]+]] = add i32 %{{[0-9]+}}, 1
// CHECK-NEXT:  getelementptr {{.*}}, i32 0, i32 %[[I]], i32 0
// CHECK-NEXT:  load float
// CHECK-NEXT:  fadd
// CHECK-NEXT:  %[[AT:[0-9]+]] = getelementptr {{.*}}, i32 0, i32 %[[I]], i32 0
// CHECK-NEXT:  store float %{{[0-9]+}}, float* %[[AT]]
// CHECK-NOT:   add i32
// CHECK:       sitofp i32 %[[I]] to float

// The counter read as the outer index is the one raised afterwards.
// CHECK-LABEL: define private float @postfixInTheIndexsIndex()
// CHECK:       %[[OLD:[0-9]+]] = load i32, i32 addrspace(10)*
// CHECK-NEXT:  %[[COUNTER:[0-9]+]] = getelementptr {{.*}}, i32 0, i32 %[[OLD]], i32 0
// CHECK-NEXT:  %[[K:[0-9]+]] = load i32, i32 addrspace(1)* %[[COUNTER]]
// CHECK-NEXT:  getelementptr {{.*}}, i32 0, i32 %[[K]], i32 0
// CHECK-NEXT:  load float
// CHECK-NEXT:  fadd
// CHECK-NEXT:  %[[AT:[0-9]+]] = getelementptr {{.*}}, i32 0, i32 %[[K]], i32 0
// CHECK-NEXT:  store float %{{[0-9]+}}, float* %[[AT]]
// CHECK-NEXT:  %[[NEW:[0-9]+]] = add i32 %[[OLD]], 1
// CHECK-NEXT:  getelementptr {{.*}}, i32 0, i32 %[[OLD]], i32 0
// CHECK-NEXT:  load i32
// CHECK-NEXT:  %[[RAISED:[0-9]+]] = add i32 %{{[0-9]+}}, 1
// CHECK-NEXT:  %[[BACK:[0-9]+]] = getelementptr {{.*}}, i32 0, i32 %[[OLD]], i32 0
// CHECK-NEXT:  store i32 %[[RAISED]], i32 addrspace(1)* %[[BACK]]
// CHECK:       sitofp i32 %[[NEW]] to float

// Both steps run in the right operand's block, the element raised the one
// read there; nothing is raised after the join.
// CHECK-LABEL: define private float @postfixInARightOperand()
// CHECK:       br i1 %{{[0-9]+}}, label %[[RIGHT:[0-9]+]], label %[[JOIN:[0-9]+]]
// CHECK:       [[RIGHT]]:
// CHECK-NEXT:  %[[OLD:[0-9]+]] = load i32, i32* %[[I:[0-9]+]]
// CHECK-NEXT:  getelementptr {{.*}}, i32 0, i32 %[[OLD]], i32 0
// CHECK:       add i32 %{{[0-9]+}}, 1
// CHECK-NEXT:  store i32 %{{[0-9]+}}, i32* %[[I]]
// CHECK-NEXT:  getelementptr {{.*}}, i32 0, i32 %[[OLD]], i32 0
// CHECK-NEXT:  load float
// CHECK-NEXT:  fadd
// CHECK-NEXT:  %[[AT:[0-9]+]] = getelementptr {{.*}}, i32 0, i32 %[[OLD]], i32 0
// CHECK-NEXT:  store float %{{[0-9]+}}, float* %[[AT]]
// CHECK-NEXT:  br label %[[JOIN]]
// CHECK:       [[JOIN]]:
// CHECK-NOT:   store float
// CHECK:       ret float

// The argument is read, and written back, at the index's old value; i is
// raised once.
// CHECK-LABEL: define private float @postfixInAnInoutArgument()
// CHECK:       %[[OLD:[0-9]+]] = load i32, i32 addrspace(10)*
// CHECK-NEXT:  %[[READ:[0-9]+]] = getelementptr {{.*}}, i32 0, i32 %[[OLD]], i32 0
// CHECK-NEXT:  %[[NEW:[0-9]+]] = add i32 %[[OLD]], 1
// CHECK-NEXT:  load float, float addrspace(1)* %[[READ]]
// CHECK:       call void @raise(
// CHECK-NEXT:  %[[V:[0-9]+]] = load float
// CHECK-NEXT:  %[[BACK:[0-9]+]] = getelementptr {{.*}}, i32 0, i32 %[[OLD]], i32 0
// CHECK-NEXT:  store float %[[V]], float addrspace(1)* %[[BACK]]
// CHECK-NEXT:  sitofp i32 %[[NEW]] to float
