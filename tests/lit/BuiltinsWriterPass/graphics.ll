; GLSL and Vulkan modules: "l:" marks a relaxed call, found by the plain
; entries and by the "^(l:)?" patterns; "isnan" has no GLSL entry, and "not"
; and the vector relations have no Vulkan one.
; RUN: %pxopt -passes='builtins-writer<fast-math=25>' -print-pending-builtins %s | FileCheck %s --check-prefix=GLSL --implicit-check-not=pending
; RUN: sed -e 's/^!glsl.shader_type = .*/!SPV.API.talq = !{}/' %s | %pxopt -passes='builtins-writer<fast-math=25>' -print-pending-builtins | FileCheck %s --check-prefix=VULKAN --implicit-check-not=pending
target triple = "zyt64"

; GLSL: pending _Z11l:transposef: GraphicsMatrixBuiltins[9] "transpose" GL_transpose texture
; GLSL-NEXT: pending _Z12l:textureLodf: GraphicsTextureBuiltins[36] "textureLod" GL_sparseTextureLod texture
; GLSL-NEXT: pending _Z12l:texelFetchf: GraphicsTextureBuiltins[24] "/^(l:)?texelFetch" GL_sparseTexelFetch texture
; GLSL-NEXT: pending _Z3notf: GLSLRelationalBuiltins[2] "not" GL_not texture
; GLSL-NEXT: pending _Z5isinff: GLSLRelationalBuiltins[9] "isinf" CL_isinf texture
; GLSL-NEXT: pending _Z11greaterThanf: GLSLRelationalBuiltins[4] "greaterThan" GL_greaterThan texture
; GLSL-NEXT: pending _Z10smoothstepfff: GLSLSubgroupBuiltins[0] "smoothstep" GL_smoothstep common
; GLSL-NEXT: pending _Z24VEM::subgroup_reduce_addf: GLSLSubgroupBuiltins[8] "/^VEM::subgroup_?(clustered_)?(any|all|broadcast|reduce_.*|scan_.*)" CL_sub_group_collective sub-group

; VULKAN: pending _Z11l:transposef: GraphicsMatrixBuiltins[9] "transpose" GL_transpose texture
; VULKAN-NEXT: pending _Z12l:textureLodf: GraphicsTextureBuiltins[36] "textureLod" GL_sparseTextureLod texture
; VULKAN-NEXT: pending _Z12l:texelFetchf: GraphicsTextureBuiltins[24] "/^(l:)?texelFetch" GL_sparseTexelFetch texture
; VULKAN-NEXT: pending _Z5isinff: VulkanRelationalBuiltins[2] "isinf" VK_isinf texture
; VULKAN-NEXT: pending _Z5isnanf: VulkanRelationalBuiltins[3] "isnan" VK_isnan texture
; VULKAN-NEXT: pending _Z10smoothstepfff: VulkanSmoothstepBuiltins[0] "smoothstep" CL_smoothstep common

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
