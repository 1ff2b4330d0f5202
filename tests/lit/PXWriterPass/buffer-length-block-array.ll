; A length read names the buffer of the block of an array of blocks its
; pointer steps to, when the call gives no element of its own: a constant
; step reads that block's word of the lengths (2 here, as the element
; form does), a step by a value reads the word it indexes from the first
; block's (both had read the first block's word).
; RUN: split-file %s %t
; RUN: %pxopt -passes=px-writer -polyvex-listing %t/constant.ll | FileCheck %s --check-prefix=CONSTANT --implicit-check-not=problem:
; RUN: %pxopt -passes=px-writer -polyvex-listing %t/indexed.ll | FileCheck %s --check-prefix=INDEXED --implicit-check-not=problem:

; CONSTANT: st.g 2:1.wwww(t4 b25), 2:1.zzzz(t4 b25), 15:0x1.xxxx(t5), 15:0x3.xxxx(t5), 2:0.zzzz(t4),
; INDEXED: ld.g 0:{{[0-9]+}}.x(t4), 2:1.wwww(t4 b25)
; INDEXED: mov 0:{{[0-9]+}}.xy^0x2(t4), 2:0.xyxy(t4 b25 i6:[[A:[0-9]+]] x2)
; INDEXED: st.g 2:1.wwww(t4 b25), 2:1.zzzz(t4 b25), 15:0x1.xxxx(t5), 15:0x3.xxxx(t5), 2:0.xxxx(t4 i6:[[A]]),

;--- constant.ll
source_filename = "glsl"
target datalayout = "e-p31:32:32:32-p32:32:32:32-p33:160:32:32:32-p:64:64:64:32-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:64:64-f16:16:16-f32:32:32-f64:64:64-n8:16:32:64-v16:8:8-v24:8:8-v32:8:8-v48:16:16-v64:32:32-v96:32:32-v128:32:32-v192:64:64-v256:64:64"
target triple = "zyt64"

@_I9v1000000d = external addrspace(1) global [3 x { <{ [1 x { float }] }> }]
@_I9v1000000f = external local_unnamed_addr addrspace(1) global <{ i32 }>
@_I9v1000001c = external addrspace(10) constant [4 x { i32 }]

define void @glsl_main() local_unnamed_addr #0 {
  %1 = getelementptr inbounds <{ i32 }>, <{ i32 }> addrspace(1)* @_I9v1000000f, i32 0, i32 0
  call void @"VEM::AnchorPtr.1"([3 x { <{ [1 x { float }] }> }] addrspace(1)* @_I9v1000000d)
  call void @"VEM::AnchorPtr"([4 x { i32 }] addrspace(10)* @_I9v1000001c)
  %2 = call i32 @"VEM::UAlength"({ <{ [1 x { float }] }> } addrspace(1)* getelementptr inbounds ([3 x { <{ [1 x { float }] }> }], [3 x { <{ [1 x { float }] }> }] addrspace(1)* @_I9v1000000d, i32 0, i32 2))
  store i32 %2, i32 addrspace(1)* %1, align 4
  ret void
}

declare void @"VEM::AnchorPtr"([4 x { i32 }] addrspace(10)*) local_unnamed_addr #1

declare i32 @"VEM::UAlength"({ <{ [1 x { float }] }> } addrspace(1)*) local_unnamed_addr #2

declare void @"VEM::AnchorPtr.1"([3 x { <{ [1 x { float }] }> }] addrspace(1)*) local_unnamed_addr #1

attributes #0 = { noinline nounwind }
attributes #1 = { nounwind }
attributes #2 = { nounwind readnone }

!v1000000d = !{!0}
!v1000000d.X.0 = !{!0}
!v1000000d.X.0.0 = !{!7}
!v1000000d.X.0.0.X.0 = !{!7}
!v1000000f = !{!10}
!v1000000f.0 = !{!13}
!v1000001c = !{!14}
!v1000001c.X.0 = !{!14}
!glsl.shader_type = !{!15}
!ModRef.NoAddressSpaceCast = !{}
!ModRef.NoFunctionRetruningPtr = !{}
!glsl.language = !{!16}
!llvm.module.flags = !{!17}
!GLSL.API.work_group_size = !{!18}

!0 = !{!"0", !"0", !1}
!1 = !{!2, !3, !4, !5, !6}
!2 = !{!"4", !"0", !"1"}
!3 = !{!"6", !"0", !"1"}
!4 = !{!"11", !"0", !"0"}
!5 = !{!"9", !"0", !"1"}
!6 = !{!"62", !"0", !"1"}
!7 = !{!"0", !"268435469", !8}
!8 = !{!2, !3, !4, !9}
!9 = !{!"62", !"3", !"1"}
!10 = !{!"0", !"0", !11}
!11 = !{!2, !3, !4, !12, !6}
!12 = !{!"9", !"3", !"1"}
!13 = !{!"0", !"268435471", !8}
!14 = !{!"164", !"0", null}
!15 = !{!"GLCompute"}
!16 = !{!"GLSL"}
!17 = !{i32 4, !"Debug Info Version", i32 3}
!18 = !{!"1", !"1", !"1"}
;--- indexed.ll
source_filename = "glsl"
target datalayout = "e-p31:32:32:32-p32:32:32:32-p33:160:32:32:32-p:64:64:64:32-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:64:64-f16:16:16-f32:32:32-f64:64:64-n8:16:32:64-v16:8:8-v24:8:8-v32:8:8-v48:16:16-v64:32:32-v96:32:32-v128:32:32-v192:64:64-v256:64:64"
target triple = "zyt64"

@_I9v1000000d = external addrspace(1) global [3 x { <{ [1 x { float }] }> }]
@_I9v1000000f = external local_unnamed_addr addrspace(1) global <{ i32 }>
@_I9v1000001c = external addrspace(10) constant [4 x { i32 }]

define void @glsl_main() local_unnamed_addr #0 {
  %1 = getelementptr inbounds <{ i32 }>, <{ i32 }> addrspace(1)* @_I9v1000000f, i32 0, i32 0
  call void @"VEM::AnchorPtr.1"([3 x { <{ [1 x { float }] }> }] addrspace(1)* @_I9v1000000d)
  call void @"VEM::AnchorPtr"([4 x { i32 }] addrspace(10)* @_I9v1000001c)
  %i = load i32, i32 addrspace(1)* %1, align 4
  %b = getelementptr inbounds [3 x { <{ [1 x { float }] }> }], [3 x { <{ [1 x { float }] }> }] addrspace(1)* @_I9v1000000d, i32 0, i32 %i
  %2 = call i32 @"VEM::UAlength"({ <{ [1 x { float }] }> } addrspace(1)* %b)
  store i32 %2, i32 addrspace(1)* %1, align 4
  ret void
}

declare void @"VEM::AnchorPtr"([4 x { i32 }] addrspace(10)*) local_unnamed_addr #1

declare i32 @"VEM::UAlength"({ <{ [1 x { float }] }> } addrspace(1)*) local_unnamed_addr #2

declare void @"VEM::AnchorPtr.1"([3 x { <{ [1 x { float }] }> }] addrspace(1)*) local_unnamed_addr #1

attributes #0 = { noinline nounwind }
attributes #1 = { nounwind }
attributes #2 = { nounwind readnone }

!v1000000d = !{!0}
!v1000000d.X.0 = !{!0}
!v1000000d.X.0.0 = !{!7}
!v1000000d.X.0.0.X.0 = !{!7}
!v1000000f = !{!10}
!v1000000f.0 = !{!13}
!v1000001c = !{!14}
!v1000001c.X.0 = !{!14}
!glsl.shader_type = !{!15}
!ModRef.NoAddressSpaceCast = !{}
!ModRef.NoFunctionRetruningPtr = !{}
!glsl.language = !{!16}
!llvm.module.flags = !{!17}
!GLSL.API.work_group_size = !{!18}

!0 = !{!"0", !"0", !1}
!1 = !{!2, !3, !4, !5, !6}
!2 = !{!"4", !"0", !"1"}
!3 = !{!"6", !"0", !"1"}
!4 = !{!"11", !"0", !"0"}
!5 = !{!"9", !"0", !"1"}
!6 = !{!"62", !"0", !"1"}
!7 = !{!"0", !"268435469", !8}
!8 = !{!2, !3, !4, !9}
!9 = !{!"62", !"3", !"1"}
!10 = !{!"0", !"0", !11}
!11 = !{!2, !3, !4, !12, !6}
!12 = !{!"9", !"3", !"1"}
!13 = !{!"0", !"268435471", !8}
!14 = !{!"164", !"0", null}
!15 = !{!"GLCompute"}
!16 = !{!"GLSL"}
!17 = !{i32 4, !"Debug Info Version", i32 3}
!18 = !{!"1", !"1", !"1"}
