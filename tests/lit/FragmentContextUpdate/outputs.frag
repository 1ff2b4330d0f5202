// The fragment outputs at the exits: packed into half pairs when packing
// is allowed (vec4: two pairs, vec3: a pair and a single, float: a
// single), redirected with a blend state (format 140 drops outputs
// stored once); a shader writing a buffer produces its depth itself.
// RUN: %pxc %s --options=8 --fact-flags=1 --print-ir=context | FileCheck %s --check-prefix=PACK
// RUN: %pxc %s --options=8 --fact-flags=1 --blend-format=140 --print-ir=context | FileCheck %s --check-prefix=REDIRECT
// RUN: %pxc %s --options=8 --fact-flags=1 --print-ir=writer > /dev/null
// RUN: %pxc %s --blend-format=140 --print-ir=writer > /dev/null
#version 430
layout(location = 0) out vec4 colour;
layout(location = 1) out vec3 extra;
layout(location = 2) out float alpha;
layout(std430) buffer B { uint data[]; };
void main() {
  colour = vec4(0.25);
  extra = vec3(0.5);
  alpha = 0.75;
  data[0] = 1u;
}

// PACK-DAG:   @[[C:_I9v[0-9a-f]+]] = external addrspace(15) global [2 x i32]
// PACK-DAG:   @[[E:_I9v[0-9a-f]+]] = external addrspace(15) global [2 x i32]
// PACK-DAG:   @[[A:_I9v[0-9a-f]+]] = external addrspace(15) global [2 x i32]
// PACK-LABEL: define void @glsl_main()
// PACK-SAME:  !GLSL.PackOutput ![[ON:[0-9]+]]
// PACK:       call void @"VEM::GenerateZOutput"()
// PACK-NEXT:  %[[V:[0-9]+]] = load <4 x float>, <4 x float>* %{{[0-9]+}}
// PACK-NEXT:  %[[LO:[0-9]+]] = shufflevector <4 x float> %[[V]], <4 x float> undef, <2 x i32> <i32 0, i32 1>
// PACK-NEXT:  %[[W0:[0-9]+]] = call i32 @packHalf2x16vec2(<2 x float> %[[LO]], i32 1)
// PACK-NEXT:  store i32 %[[W0]], i32 addrspace(15)* getelementptr inbounds ([2 x i32], [2 x i32] addrspace(15)* @[[C]], i32 0, i32 0)
// PACK-NEXT:  %[[HI:[0-9]+]] = shufflevector <4 x float> %[[V]], <4 x float> undef, <2 x i32> <i32 2, i32 3>
// PACK-NEXT:  %[[W1:[0-9]+]] = call i32 @packHalf2x16vec2(<2 x float> %[[HI]], i32 1)
// PACK-NEXT:  store i32 %[[W1]], i32 addrspace(15)* getelementptr inbounds ([2 x i32], [2 x i32] addrspace(15)* @[[C]], i32 0, i32 1)
// PACK-NEXT:  %[[X:[0-9]+]] = load <3 x float>, <3 x float>* %{{[0-9]+}}
// PACK-NEXT:  %[[XLO:[0-9]+]] = shufflevector <3 x float> %[[X]], <3 x float> undef, <2 x i32> <i32 0, i32 1>
// PACK-NEXT:  call i32 @packHalf2x16vec2.{{[0-9]+}}(<2 x float> %[[XLO]], i32 1)
// PACK-NEXT:  store i32 %{{[0-9]+}}, i32 addrspace(15)* getelementptr inbounds ([2 x i32], [2 x i32] addrspace(15)* @[[E]], i32 0, i32 0)
// PACK-NEXT:  %[[Z:[0-9]+]] = extractelement <3 x float> %[[X]], i64 2
// PACK-NEXT:  call i32 @packHalf2x16flt.{{[0-9]+}}(float %[[Z]], i32 1)
// PACK-NEXT:  store i32 %{{[0-9]+}}, i32 addrspace(15)* getelementptr inbounds ([2 x i32], [2 x i32] addrspace(15)* @[[E]], i32 0, i32 1)
// PACK-NEXT:  %[[F:[0-9]+]] = load float, float* %{{[0-9]+}}
// PACK-NEXT:  call i32 @packHalf2x16flt.{{[0-9]+}}(float %[[F]], i32 1)
// PACK-NEXT:  store i32 %{{[0-9]+}}, i32 addrspace(15)* getelementptr inbounds ([2 x i32], [2 x i32] addrspace(15)* @[[A]], i32 0, i32 0)
// PACK-NEXT:  ret void
// PACK-DAG:   !Temporaries.reserved = !{![[T:[0-9]+]]}
// PACK-DAG:   ![[T]] = !{!"12"}

// REDIRECT-LABEL: define void @glsl_main()
// REDIRECT-SAME:  !GLSL.Blend.RedirectOuput
// REDIRECT-NOT:   packHalf2x16
// REDIRECT-NOT:   store <4 x float> <float 2.500000e-01
// REDIRECT:       call void @"VEM::GenerateZOutput"()
// REDIRECT-NEXT:  ret void
