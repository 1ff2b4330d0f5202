// A gl_PerVertex output block becomes one variable per member: the position
// leaves at location 256 and the point size at 257. A located output that no
// later stage reads is no output any more, and the vertex input keeps its
// rows. The default position is stored first, so the shader's own store wins,
// and the point size is clamped on the way out. With a geometry stage next,
// the members leave as the built-in varyings at the same locations instead.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %t.spv | FileCheck %s
// RUN: %pxc --vulkan --stage-mask 0x11 %t.spv | FileCheck %s
// RUN: %pxc --vulkan --stage-mask 0x9 %t.spv | FileCheck %s --check-prefix=UNREAD
// RUN: %pxc --vulkan --dump-spirv-model=steps %t.spv | FileCheck %s --check-prefix=MODEL
// RUN: %pxc --vulkan --print-ir=translation %t.spv | FileCheck %s --check-prefix=IR
// RUN: %pxc --vulkan --stage-mask 0x9 --dump-spirv-model=steps %t.spv | FileCheck %s --check-prefix=GEOM
#version 450
layout(location = 0) in vec4 pos;
layout(location = 1) out vec4 tint;
out gl_PerVertex { vec4 gl_Position; float gl_PointSize; };
void main() { gl_Position = pos; gl_PointSize = 2.0; tint = pos * 0.5; }

// CHECK: program kind 1
// CHECK: input-ranges: [0,4)
// CHECK-NEXT: output-ranges: [0,4) [4,5)
// CHECK: entries 9
// CHECK-NEXT: 0: in source {{[0-9]+}} location 0 r0 component 0 of 4
// CHECK: 4: out source [[POS:[0-9]+]] location 256 r0 component 0 of 4
// CHECK: 7: out source [[POS]] location 256 r3 component 3 of 4
// CHECK-NEXT: 8: out source {{[0-9]+}} location 257 r4 component 0 of 1
// CHECK-NOT: location 1 r
// CHECK: output-by-location: 1024:4 1025:5 1026:6 1027:7 1028:8

// A geometry stage next that reads none of the outputs (its table is
// empty when it is not compiled first) leaves nothing to write.
// UNREAD: program kind 1
// UNREAD: entries 0

// MODEL: TypeStruct {{.*}} "gl_PerVertex"
// MODEL: Variable %[[BLOCK:[0-9]+]] {{.*}} storage 3 superseded
// MODEL: Variable {{.*}} "tint" : {{.*}} storage 6 decorations {30 1}
// MODEL-DAG: Variable {{.*}} "Var-[[BLOCK]].flat.gl_Position" : {{.*}} storage 3 decorations {11 0, 18}
// MODEL-DAG: Variable {{.*}} "Var-[[BLOCK]].flat.gl_PointSize" : {{.*}} storage 3 decorations {11 1}

// GEOM-DAG: Variable {{.*}} "Var-{{[0-9]+}}.flat.gl_Position" : {{.*}} storage 3 superseded
// GEOM-DAG: Variable {{.*}} "Var-{{[0-9]+}}.flat.gl_PointSize" : {{.*}} storage 3 superseded
// GEOM-DAG: Variable {{.*}} "gl_QZMBuiltInPositionVaryingOutput" : {{.*}} storage 3 decorations {11 5572, 30 256}
// GEOM-DAG: Variable {{.*}} "gl_QZMBuiltInPointSizeVaryingOutput" : {{.*}} storage 3 decorations {11 5576, 30 257}

// IR: define {{.*}}main()
// IR-NEXT: L-5:
// IR-NEXT: store <4 x float> <float 0.000000e+00, float 0.000000e+00, float 0.000000e+00, float 1.000000e+00>, {{.*}}gl_Position
// IR: [[POSITION:%.*]] = load <4 x float>, {{.*}}@_I3pos
// IR-NEXT: store <4 x float> [[POSITION]], {{.*}}gl_Position
// IR: Epilog:
// IR: fcmp {{.*}} ogt float {{.*}}, 5.110000e+02
// IR: store float {{.*}}gl_PointSize
// IR-NEXT: ret void
