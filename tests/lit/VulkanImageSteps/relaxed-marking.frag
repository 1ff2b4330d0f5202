// Float samples stored into a relaxed output, or taken from a relaxed
// image, are marked RelaxedPrecision (decoration 0); one whose value meets
// a full-precision sum is not.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan --steps=35 --dump-spirv-model=steps %t.spv | FileCheck %s
#version 450
precision mediump float;
layout(set = 0, binding = 0) uniform mediump sampler2D tex;
layout(set = 0, binding = 1) uniform highp sampler2D full;
layout(location = 0) in highp vec2 uv;
layout(location = 0) out mediump vec4 colour;
layout(location = 1) out highp vec4 exact;
void main() {
  colour = texture(full, uv);
  exact = texture(full, uv * 2.0) + texture(tex, uv);
}

// CHECK: Variable %[[TEX:[0-9]+]] "tex" : %{{[0-9]+}} storage 0 decorations {0,
// CHECK: op 87 %{{[0-9]+}} %{{[0-9]+}} decorations {0} uses 1
// CHECK: op 87 %{{[0-9]+}} %{{[0-9]+}} uses 1
// CHECK: op 61 %[[TEX]] decorations {0}
// CHECK: op 87 %{{[0-9]+}} %{{[0-9]+}} decorations {0} uses 1
