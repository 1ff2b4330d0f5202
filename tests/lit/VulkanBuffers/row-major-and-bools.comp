// Row-major matrix members and bool and bvec members of uniform and storage
// blocks: whole row-major matrices are transposed on load and stored column
// by column, a column of a row-major mat3 is read element by element, and
// bools are 32-bit integers in memory on both sides.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %t.spv | FileCheck %s
// RUN: %pxc --vulkan --print-ir=translation %t.spv | FileCheck %s --check-prefix=IR
#version 450
layout(local_size_x = 1) in;
layout(std140, set = 0, binding = 0) uniform Matrices {
  layout(row_major) mat3 rot;
  layout(row_major) mat4 m;
  bool flag;
  bvec2 pair;
} u;
layout(std430, set = 0, binding = 1) buffer Out {
  layout(row_major) mat4 outm;
  bool outflag;
  bvec3 outvec;
  vec4 v;
} o;
void main() {
  o.v = u.m * vec4(u.rot[1], 1.0);
  o.outm = u.m;
  o.outflag = u.flag && u.pair.y;
  o.outvec = bvec3(u.pair, u.flag);
}

// CHECK: bank 1 [0,32]
// CHECK: insts
// CHECK: st.g
// CHECK: ret

// IR: %Matrices = type { %m3x3p4, %m4x4, i32, i32, <2 x i32> }
// IR: %Out = type { %m4x4, i32, i32, i32, i32, <3 x i32>, i32, <4 x float> }
// IR: define {{.*}}main()
// IR: call %m4x4 @_Z9transpose4m4x4(
// u.rot[1]: one float from each row.
// IR-COUNT-3: load float, float addrspace(10)*
// IR: store <4 x float>
// o.outm = u.m: transposed, then four column stores.
// IR: call %m4x4 @_Z9transpose4m4x4(
// IR-COUNT-4: store <4 x float> {{.*}} addrspace(1)*
// IR: load i32, i32 addrspace(10)* getelementptr inbounds (%Matrices, {{.*}} i32 0, i32 2)
// IR: icmp ne i32
// IR: load <2 x i32>, <2 x i32> addrspace(10)* getelementptr inbounds (%Matrices, {{.*}} i32 0, i32 4)
// IR: [[FLAG:%[^ ]+]] = select i1 {{.*}}, i32 1, i32 0
// IR: store i32 [[FLAG]], i32 addrspace(1)*
// IR: [[VEC:%[^ ]+]] = select <3 x i1> {{.*}}, <3 x i32> <i32 1, i32 1, i32 1>, <3 x i32> zeroinitializer
// IR: store <3 x i32> [[VEC]], <3 x i32> addrspace(1)*
