; APIInfo of GLSL and Vulkan modules: kind by named metadata, stage by the
; first entry point's execution model, work-group size for the first entry.
; RUN: %pxopt -passes=print-api-info %s | FileCheck %s
; RUN: sed -e 's/^;VK //' %s | %pxopt -passes=print-api-info - | FileCheck --check-prefix=VK %s

; CHECK: API kind: 2 (GLSL)
; CHECK-NEXT: shader stage: 3 (GLCompute)
; CHECK-NEXT: entry points: @glsl_main{{$}}
; CHECK: work-group size of @glsl_main: 8 8 1 (64 invocations)

; VK: API kind: 3 (Vulkan)
; VK-NEXT: shader stage: 7 (RayGeneration)
; VK-NEXT: entry points: @second @glsl_main{{$}}
; VK: work-group size of @second: 8 8 1 (64 invocations)
; VK-NOT: work-group size of @glsl_main

target triple = "zyt64"

define void @glsl_main() {
  ret void
}

define void @second() {
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"GLCompute"}
!GLSL.API.work_group_size = !{!1}
!1 = !{!"8", !"8", !"1"}
;VK !SPV.API.talq = !{}
;VK !SPV.EntryPoints = !{!2, !3}
;VK !2 = !{void ()* @second, !4}
;VK !3 = !{void ()* @glsl_main}
;VK !4 = !{!"ExeModel", !"RayGenerationNV"}
