// gl_SamplePosition reads a table indexed by the sample id; the table has
// the request's sample count of entries. Counts without a table (0, 3, 16)
// are refused with a message instead of reading past it.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan --sample-count 4 --print-ir=translation %t.spv | FileCheck %s --check-prefix=FOUR
// RUN: %pxc --vulkan --sample-count 1 --print-ir=translation %t.spv | FileCheck %s --check-prefix=ONE
// RUN: %pxc --vulkan --sample-count 2 %t.spv | FileCheck %s
// RUN: %pxc --vulkan --sample-count 8 %t.spv | FileCheck %s
// RUN: not %pxc --vulkan --sample-count 0 %t.spv 2>&1 | FileCheck %s --check-prefix=REFUSED -DCOUNT=0
// RUN: not %pxc --vulkan --sample-count 3 %t.spv 2>&1 | FileCheck %s --check-prefix=REFUSED -DCOUNT=3
// RUN: not %pxc --vulkan --sample-count 16 %t.spv 2>&1 | FileCheck %s --check-prefix=REFUSED -DCOUNT=16
#version 450
layout(location = 0) out vec4 colour;
void main() { colour = vec4(gl_SamplePosition, 0.0, 1.0); }

// CHECK: program kind 0

// FOUR: SamplePositionTable{{.*}} = internal global [4 x <2 x float>] [<2 x float> <float 3.750000e-01, float 1.250000e-01>, <2 x float> <float 8.750000e-01, float 3.750000e-01>, <2 x float> <float 1.250000e-01, float 6.250000e-01>, <2 x float> <float 6.250000e-01, float 8.750000e-01>]
// FOUR: define {{.*}}main()
// FOUR: [[ID:%[0-9]+]] = call i32 @"VEM::GetSampleID"()
// FOUR: getelementptr inbounds [4 x <2 x float>], {{.*}}SamplePositionTable{{[^,]*}}, i32 0, i32

// ONE: SamplePositionTable{{.*}} = internal global [1 x <2 x float>] [<2 x float> <float 5.000000e-01, float 5.000000e-01>]

// REFUSED: pxc: error: {{.*}}.spv: no sample positions for a sample count of [[COUNT]]
