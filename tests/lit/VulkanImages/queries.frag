// Image queries: one get_image_* call per lane of a size, by lane (a 2D
// array's layers are its third lane, "get_image_depth"), the level of
// textureSize not passed; levels, samples and the level of detail under
// "VEM::" names suffixed by the mangled parameter types. An arrayed image's
// level-of-detail coordinate gains a zero layer.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %no-image-steps --print-ir=translation %t.spv | FileCheck %s
#version 450
layout(set = 0, binding = 0) uniform sampler2D colourMap;
layout(set = 0, binding = 1) uniform sampler2DArray layers;
layout(set = 0, binding = 2) uniform sampler2DMS multi;
layout(set = 0, binding = 3, rgba8) uniform readonly image2DArray frames;
layout(set = 0, binding = 4) uniform sampler1DArray lines;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;
void main() {
  ivec3 frameSize = imageSize(frames);
  ivec2 mapSize = textureSize(colourMap, 2);
  int levels = textureQueryLevels(colourMap);
  int samples = textureSamples(multi);
  vec2 lod = textureQueryLod(layers, uv);
  vec2 lineLod = textureQueryLod(lines, uv.x);
  colour = vec4(frameSize.xy + mapSize, levels + samples, 0) + vec4(lod, lineLod);
}

// CHECK: call i32 @_Z15get_image_widthPU4AS3210image_I2dA.j(%image_I2dA addrspace(32)* [[FRAMES:%R-[0-9]+]])
// CHECK: call i32 @_Z16get_image_heightPU4AS3210image_I2dA.j(%image_I2dA addrspace(32)* [[FRAMES]])
// CHECK: call i32 @_Z15get_image_depthPU4AS3210image_I2dA.j(%image_I2dA addrspace(32)* [[FRAMES]])
// CHECK-NOT: get_image_array_size
// CHECK: call i32 @_Z15get_image_widthPU4AS329image_s2d.j(%image_s2d addrspace(32)* [[MAP:%R-[0-9]+]])
// CHECK-NEXT: insertelement <2 x i32> undef
// CHECK-NEXT: call i32 @_Z16get_image_heightPU4AS329image_s2d.j(%image_s2d addrspace(32)* [[MAP]])

// CHECK: [[LOCAL:%[0-9]+]] = insertvalue %imageLocal_s2d undef, %image_s2d addrspace(32)* %R-{{[0-9]+}}, 0
// CHECK-NEXT: call i32 @"VEM::ImageLevels.PU4AS329image_s2d"(%imageLocal_s2d [[LOCAL]])
// CHECK: call i32 @"VEM::ImageSamples.PU4AS3211image_s2dMS"(%imageLocal_s2dMS %{{[0-9]+}})

// CHECK: [[UVL:%[0-9]+]] = shufflevector <2 x float> %R-{{[0-9]+}}, <2 x float> zeroinitializer, <3 x i32> <i32 0, i32 1, i32 2>
// CHECK: call {{.*}} <2 x float> @"VEM::SampleLOD.17sampledImage_s2dADv3_f"(%samplerImagePairLocal_s2dA %{{[0-9]+}}, <3 x float> [[UVL]])
// CHECK: [[X:%[0-9]+]] = insertelement <2 x float> undef, float %R-{{[0-9]+}}, i64 0
// CHECK-NEXT: [[XL:%[0-9]+]] = insertelement <2 x float> [[X]], float 0.000000e+00, i64 1
// CHECK: call {{.*}} <2 x float> @"VEM::SampleLOD.17sampledImage_s1dADv2_f"(%samplerImagePairLocal_s1dA %{{[0-9]+}}, <2 x float> [[XL]])

// Every query is readonly and not convergent.
// CHECK-DAG: declare i32 @_Z15get_image_widthPU4AS329image_s2d.j({{.*}}) #[[QUERY:[0-9]+]]
// CHECK-DAG: declare <2 x float> @"VEM::SampleLOD.17sampledImage_s2dADv3_f"({{.*}}) #[[QUERY]]
// CHECK-DAG: declare i32 @"VEM::ImageLevels.PU4AS329image_s2d"({{.*}}) #[[QUERY]]
// CHECK-DAG: attributes #[[QUERY]] = { nounwind readonly }
