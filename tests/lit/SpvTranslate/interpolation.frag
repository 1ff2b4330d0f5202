// GLSL.std.450 interpolation: InterpolateAtSample reads the sample's
// position from the sample position table of the sample count and
// interpolates at its offset from the pixel centre; InterpolateAtOffset
// and InterpolateAtCentroid take the input variable itself.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan --sample-count 4 --print-ir=translation %t.spv > %t.ll
// RUN: llvm-as-14 %t.ll -o /dev/null
// RUN: FileCheck %s < %t.ll
#version 450
layout(location = 0) in vec4 color;
layout(location = 1) in vec2 uv;
layout(location = 0) out vec4 result;
void main() {
  result = interpolateAtSample(color, 2) +
           vec4(interpolateAtOffset(uv, vec2(0.25)), interpolateAtCentroid(uv));
}

// CHECK-LABEL: define void @_Z4main()
// CHECK: [[POSITION:%[0-9]+]] = load <2 x float>, <2 x float>* getelementptr inbounds ([4 x <2 x float>], [4 x <2 x float>]* @{{[^ ]*SamplePositionTable[^ ]*}}, i32 0, i32 2)
// CHECK-NEXT: [[OFFSET:%[0-9]+]] = fsub reassoc nnan arcp contract <2 x float> [[POSITION]], <float 5.000000e-01, float 5.000000e-01>
// CHECK-NEXT: call reassoc nnan arcp contract <4 x float> @_Z19interpolateAtOffsetPU4AS14Dv4_fDv2_f(<4 x float> addrspace(14)* @_I5colorDv4_f, <2 x float> [[OFFSET]])
// CHECK-NEXT: call reassoc nnan arcp contract <2 x float> @_Z19interpolateAtOffsetPU4AS14Dv2_fDv2_f(<2 x float> addrspace(14)* @_I2uvDv2_f, <2 x float> <float 2.500000e-01, float 2.500000e-01>)
// CHECK-NEXT: call reassoc nnan arcp contract <2 x float> @_Z21interpolateAtCentroidPU4AS14Dv2_f(<2 x float> addrspace(14)* @_I2uvDv2_f)
