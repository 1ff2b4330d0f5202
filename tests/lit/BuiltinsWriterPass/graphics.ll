; GLSL and Vulkan modules: "l:" marks a relaxed call, found by the plain
; entries and by the "^(l:)?" patterns; "isnan" has no GLSL entry, and "not",
; the vector relations and the sub-group operations have no Vulkan one: those
; stay declared unlisted. The texture, matrix and relational handlers are
; pending; smoothstep and the sub-group reduction get their bodies.
; RUN: %pxopt -passes='builtins-writer<fast-math=25>' -print-pending-builtins -S %s | FileCheck %s --check-prefix=GLSL --implicit-check-not=pending
; RUN: sed -e 's/^!glsl.shader_type = .*/!SPV.API.talq = !{}/' %s | %pxopt -passes='builtins-writer<fast-math=25>' -print-pending-builtins -S | FileCheck %s --check-prefix=VULKAN --implicit-check-not=pending
target triple = "zyt64"

; GLSL: pending _Z11l:transposef: GraphicsMatrixBuiltins[9] "transpose" GL_transpose texture
; GLSL-NEXT: pending _Z12l:textureLodf: GraphicsTextureBuiltins[36] "textureLod" GL_sparseTextureLod texture
; GLSL-NEXT: pending _Z12l:texelFetchf: GraphicsTextureBuiltins[24] "/^(l:)?texelFetch" GL_sparseTexelFetch texture
; GLSL-NEXT: pending _Z3notf: GLSLRelationalBuiltins[2] "not" GL_not texture
; GLSL-NEXT: pending _Z5isinff: GLSLRelationalBuiltins[9] "isinf" CL_isinf texture
; GLSL-NEXT: pending _Z11greaterThanf: GLSLRelationalBuiltins[4] "greaterThan" GL_greaterThan texture
; GLSL-NOT: pending
; GLSL: define void @glsl_main(
; GLSL-DAG: declare float @_Z5isnanf(float)
; GLSL-DAG: define private float @_Z10smoothstepfff(
; GLSL-DAG: define private float @"_Z24VEM::subgroup_reduce_addf"(

; VULKAN: pending _Z11l:transposef: GraphicsMatrixBuiltins[9] "transpose" GL_transpose texture
; VULKAN-NEXT: pending _Z12l:textureLodf: GraphicsTextureBuiltins[36] "textureLod" GL_sparseTextureLod texture
; VULKAN-NEXT: pending _Z12l:texelFetchf: GraphicsTextureBuiltins[24] "/^(l:)?texelFetch" GL_sparseTexelFetch texture
; VULKAN-NEXT: pending _Z5isinff: VulkanRelationalBuiltins[2] "isinf" VK_isinf texture
; VULKAN-NEXT: pending _Z5isnanf: VulkanRelationalBuiltins[3] "isnan" VK_isnan texture
; VULKAN-NOT: pending
; VULKAN: define void @glsl_main(
; VULKAN-DAG: declare float @_Z3notf(float)
; VULKAN-DAG: declare float @"_Z24VEM::subgroup_reduce_addf"(float)
; VULKAN-DAG: define private float @_Z10smoothstepfff(

define void @glsl_main(float %x) {
  %a = call float @"_Z11l:transposef"(float %x)
  %b = call float @"_Z12l:textureLodf"(float %a)
  %c = call float @"_Z12l:texelFetchf"(float %b)
  %d = call float @_Z3notf(float %c)
  %e = call float @_Z5isinff(float %d)
  %f = call float @_Z5isnanf(float %e)
  %g = call float @_Z11greaterThanf(float %f)
  %h = call float @_Z10smoothstepfff(float %g, float %g, float %g)
  %i = call float @"_Z24VEM::subgroup_reduce_addf"(float %h)
  ret void
}

declare float @"_Z11l:transposef"(float)
declare float @"_Z12l:textureLodf"(float)
declare float @"_Z12l:texelFetchf"(float)
declare float @_Z3notf(float)
declare float @_Z5isinff(float)
declare float @_Z5isnanf(float)
declare float @_Z11greaterThanf(float)
declare float @_Z10smoothstepfff(float, float, float)
declare float @"_Z24VEM::subgroup_reduce_addf"(float)

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
