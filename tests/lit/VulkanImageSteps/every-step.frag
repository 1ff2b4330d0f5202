// A fragment shader with samplers of every kind, a sparse sample, size
// queries and a subpass input runs through the whole table: the size
// queries become the intrinsic, the subpass read switches over its index,
// and nothing is refused before translation.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan --dump-spirv-model=steps %t.spv \
// RUN:   | FileCheck %s --implicit-check-not='op 103 ' --implicit-check-not='op 104 '
#version 450
#extension GL_ARB_sparse_texture2 : require
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;
layout(set = 0, binding = 0) uniform sampler2D albedo;
layout(set = 0, binding = 1) uniform sampler3D volume;
layout(set = 0, binding = 2) uniform samplerCube sky;
layout(set = 0, binding = 3) uniform sampler2DArray layers;
layout(set = 0, binding = 4) uniform sampler2DShadow shadow;
layout(set = 0, binding = 5) uniform samplerBuffer texels;
layout(input_attachment_index = 1, set = 1, binding = 0) uniform subpassInput previous;
void main() {
  vec4 v = texture(albedo, uv) + textureGrad(volume, vec3(uv, 0.5), vec3(0.1), vec3(0.1));
  v += textureGather(layers, vec3(uv, 2.0), 1) + vec4(texture(shadow, vec3(uv, 0.5)));
  v += texture(sky, vec3(uv, 1.0)) + texelFetch(texels, int(uv.x));
  vec4 sparse;
  if (sparseTexelsResidentARB(sparseTextureARB(albedo, uv, sparse)))
    v += sparse;
  colour = v + vec4(textureSize(volume, 0), 1.0) + subpassLoad(previous);
}

// CHECK: Variable %[[PREVIOUS:[0-9]+]] "previous"
// CHECK: Function %{{[0-9]+}} "VEM::SpvSampleDim" : %{{[0-9]+}} control 4 declared
// CHECK: Variable %[[SHADOW:[0-9]+]] "previousinputAttachmentIndex" : %{{[0-9]+}} storage 6 init
// CHECK: op 61 %[[SHADOW]]
// CHECK: op 251
