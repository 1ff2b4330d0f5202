// A swizzled store into a buffer vector writes only the lanes it names,
// each through an element pointer of the vector seen as [4 x float]; the
// other lanes of v are never written. Members of a coherent buffer load and
// store volatile.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s --print-ir=first-pipeline | FileCheck %s --check-prefix=LATER
// RUN: %pxc %s
#version 430
layout(local_size_x = 1) in;
layout(std430) buffer Data {
  vec4 v;
  vec2 w;
};
layout(std430) coherent buffer Shared {
  float c;
  float d;
};
void main() {
  v.zx = w;
  c = d;
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:         %[[W:[0-9]+]] = load <2 x float>
// CHECK-NEXT:    %[[WX:[0-9]+]] = extractelement <2 x float> %[[W]], i32 0
// CHECK-NEXT:    store float %[[WX]], float addrspace(1)* getelementptr ([4 x float], [4 x float] addrspace(1)* bitcast ({{.*}} @_I9[[DATA:b[0-9a-f]+]] to [4 x float] addrspace(1)*), i32 0, i32 2)
// CHECK-NEXT:    %[[WY:[0-9]+]] = extractelement <2 x float> %[[W]], i32 1
// CHECK-NEXT:    store float %[[WY]], float addrspace(1)* getelementptr ([4 x float], [4 x float] addrspace(1)* bitcast ({{.*}} @_I9[[DATA]] to [4 x float] addrspace(1)*), i32 0, i32 0)
// CHECK-NOT:     store <4 x float>
// CHECK-NEXT:    %[[D:[0-9]+]] = load volatile float, float addrspace(11)*
// CHECK-NEXT:    store volatile float %[[D]], float addrspace(11)*
// CHECK-NEXT:    ret void

// LATER-LABEL: define void @glsl_main()
// LATER-NOT:     store <4 x float>
// LATER:         load volatile float
// LATER-NEXT:    store volatile float
