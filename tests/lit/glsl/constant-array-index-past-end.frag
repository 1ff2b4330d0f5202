// A plain variable's value indexes a const array or matrix past its end:
// the index is no constant expression, so the front end lets it by, and
// the read is undefined as any index out of range is. The code generator
// reads it through memory; it had failed the compile with an internal
// error. A row past the end of an array of arrays is read alike.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 430
out vec4 o;
void main() {
  int past = 5;
  int inside = 1;
  const float ca[2] = float[2](1.0, 2.0);
  const mat2 m = mat2(3.0);
  const float rows[2][2] = float[2][2](float[2](1.0, 2.0), float[2](3.0, 4.0));
  float row[2] = rows[past];
  o = vec4(ca[past], ca[inside], m[past + 2]) + row[0];
}
// CHECK-LABEL: define void @glsl_main()
// CHECK: [[ROW:%[0-9]+]] = getelementptr [4 x { float }], {{.*}}, i32 0, i32 10, i32 0
// CHECK-NEXT: bitcast float* [[ROW]] to [2 x { float }]*
// CHECK: getelementptr [2 x { float }], {{.*}}, i32 0, i32 5, i32 0
// CHECK: getelementptr %m2x2, {{.*}}, i32 0, i32 0, i32 7, i32 0
