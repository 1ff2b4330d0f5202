; Images and samplers reloaded from stack slots reach the image built-ins
; as the argument or constant stored; a sampler variable's debug
; declaration becomes a debug value of its source.
; RUN: %pxopt -passes=lower-image-stack-slots -S %s | FileCheck %s
target triple = "zyt64"

%opencl.image2d_ro_t = type opaque
%opencl.sampler_t = type opaque
%img = type %opencl.image2d_ro_t addrspace(1)*
%smp = type %opencl.sampler_t addrspace(2)*

; CHECK-LABEL: define spir_kernel void @k(
; CHECK: call void @llvm.dbg.value(metadata %opencl.sampler_t addrspace(2)* %sampler, metadata ![[VAR:[0-9]+]], metadata !DIExpression())
; CHECK-NOT: llvm.dbg.declare
; CHECK: call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%opencl.image2d_ro_t addrspace(1)* %image, %opencl.sampler_t addrspace(2)* %sampler, <2 x float> %c)
; CHECK: call i32 @_Z15get_image_width14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)* %image)
; CHECK: call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%opencl.image2d_ro_t addrspace(1)* %image, %opencl.sampler_t addrspace(2)* inttoptr (i32 18 to %opencl.sampler_t addrspace(2)*), <2 x float> %c)
define spir_kernel void @k(%img %image, %smp %sampler, <2 x float> %c, <4 x float> addrspace(1)* %out, i32 addrspace(1)* %w) !dbg !5 {
  %image.addr = alloca %img
  %sampler.addr = alloca %smp
  store %img %image, %img* %image.addr
  store %smp %sampler, %smp* %sampler.addr
  call void @llvm.dbg.declare(metadata %smp* %sampler.addr, metadata !9, metadata !DIExpression()), !dbg !11
  %i = load %img, %img* %image.addr
  %s = load %smp, %smp* %sampler.addr
  %v = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%img %i, %smp %s, <2 x float> %c)
  store <4 x float> %v, <4 x float> addrspace(1)* %out
  %i2 = load %img, %img* %image.addr
  %width = call i32 @_Z15get_image_width14ocl_image2d_ro(%img %i2)
  store i32 %width, i32 addrspace(1)* %w
  %constant = call %smp @__translate_sampler_initializer(i32 18)
  %v2 = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%img %image, %smp %constant, <2 x float> %c)
  store <4 x float> %v2, <4 x float> addrspace(1)* %out
  ret void
}

; A slot stored on two paths holds no one source: its reload stays.
; CHECK-LABEL: define spir_kernel void @two_stores(
; CHECK: %s = load
; CHECK: call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%opencl.image2d_ro_t addrspace(1)* %image, %opencl.sampler_t addrspace(2)* %s,
define spir_kernel void @two_stores(%img %image, %smp %a, %smp %b, i1 %which, <2 x float> %c, <4 x float> addrspace(1)* %out) {
entry:
  %slot = alloca %smp
  br i1 %which, label %first, label %second
first:
  store %smp %a, %smp* %slot
  br label %use
second:
  store %smp %b, %smp* %slot
  br label %use
use:
  %s = load %smp, %smp* %slot
  %v = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%img %image, %smp %s, <2 x float> %c)
  store <4 x float> %v, <4 x float> addrspace(1)* %out
  ret void
}

declare <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%img, %smp, <2 x float>)
declare i32 @_Z15get_image_width14ocl_image2d_ro(%img)
declare %smp @__translate_sampler_initializer(i32)
declare void @llvm.dbg.declare(metadata, metadata, metadata)

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!3, !4}
!opencl.ocl.version = !{!12}
!0 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !1, producer: "test", isOptimized: false, runtimeVersion: 0, emissionKind: FullDebug, enums: !2)
!1 = !DIFile(filename: "k.cl", directory: "/")
!2 = !{}
!3 = !{i32 2, !"Debug Info Version", i32 3}
!4 = !{i32 7, !"Dwarf Version", i32 4}
!5 = distinct !DISubprogram(name: "k", scope: !1, file: !1, line: 1, type: !6, scopeLine: 1, spFlags: DISPFlagDefinition, unit: !0, retainedNodes: !2)
!6 = !DISubroutineType(types: !7)
!7 = !{null}
!8 = !DIBasicType(name: "int", size: 32, encoding: DW_ATE_signed)
!9 = !DILocalVariable(name: "sampler", arg: 2, scope: !5, file: !1, line: 1, type: !8)
!11 = !DILocation(line: 1, column: 1, scope: !5)
!12 = !{i32 2, i32 0}
