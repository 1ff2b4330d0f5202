; Loads from an array of uniform blocks read a bank per element: the
; element the address steps into picks the bank (e[1].y from bank 8, one
; register in). An address that names no element, a pointer chosen among
; elements or a byte offset from the array itself, fails the compile
; instead of reading element 0's bank. (The pipeline folds every load at a
; constant offset from a global into an offset load before the writer, so
; a byte offset reaches a plain load only here.)
; RUN: sed -e 's/^;ELEMENT //' %s | %pxopt -passes=px-writer -polyvex-listing - 2>&1 | FileCheck %s --check-prefix=ELEMENT --implicit-check-not=error:
; RUN: sed -e 's/^;CHOSEN //' %s | not %pxopt -passes=px-writer -polyvex-listing - 2>&1 | FileCheck %s --check-prefix=UNKNOWN
; RUN: sed -e 's/^;BYTES //' %s | not %pxopt -passes=px-writer -polyvex-listing - 2>&1 | FileCheck %s --check-prefix=UNKNOWN

; ELEMENT: mov 0:{{[0-9]+}}.x(t0), 2:0.xxxx(t0 b8 i6:{{[0-9]+}})
; UNKNOWN: error: Internal error: a load from an array of uniform blocks at an unknown element in function "glsl_main".
; UNKNOWN-NOT: {{.+}}

target datalayout = "e-p31:32:32:32-p32:32:32:32-p33:160:32:32:32-p:64:64:64:32-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:64:64-f16:16:16-f32:32:32-f64:64:64-n8:16:32:64-v16:8:8-v24:8:8-v32:8:8-v48:16:16-v64:32:32-v96:32:32-v128:32:32-v192:64:64-v256:64:64"
target triple = "zyt64"

@_I9v10000014 = external addrspace(1) global <{ [1 x { <4 x float> }] }>
@_I9v1000000e = external addrspace(10) constant [2 x { <{ <4 x float>, <4 x float> }> }]

define void @glsl_main(i1 %c) {
  %out = getelementptr <{ [1 x { <4 x float> }] }>, <{ [1 x { <4 x float> }] }> addrspace(1)* @_I9v10000014, i32 0, i32 0, i32 0, i32 0
  %a = getelementptr [2 x { <{ <4 x float>, <4 x float> }> }], [2 x { <{ <4 x float>, <4 x float> }> }] addrspace(10)* @_I9v1000000e, i32 0, i32 0, i32 0, i32 1
  %b = getelementptr [2 x { <{ <4 x float>, <4 x float> }> }], [2 x { <{ <4 x float>, <4 x float> }> }] addrspace(10)* @_I9v1000000e, i32 0, i32 1, i32 0, i32 1
  %chosen = select i1 %c, <4 x float> addrspace(10)* %a, <4 x float> addrspace(10)* %b
  %bytes = getelementptr i8, i8 addrspace(10)* bitcast ([2 x { <{ <4 x float>, <4 x float> }> }] addrspace(10)* @_I9v1000000e to i8 addrspace(10)*), i32 16
  %y = bitcast i8 addrspace(10)* %bytes to <4 x float> addrspace(10)*
;ELEMENT   %v = load <4 x float>, <4 x float> addrspace(10)* %b, align 4
;CHOSEN   %v = load <4 x float>, <4 x float> addrspace(10)* %chosen, align 4
;BYTES   %v = load <4 x float>, <4 x float> addrspace(10)* %y, align 4
  store <4 x float> %v, <4 x float> addrspace(1)* %out, align 4
  ret void
}

!v1000000e = !{!0}
!v1000000e.X.0 = !{!0}
!v1000000e.X.0.0 = !{!7}
!v1000000e.X.0.1 = !{!7}
!v10000014 = !{!14}
!v10000014.0 = !{!18}
!v10000014.0.X.0 = !{!18}
!glsl.shader_type = !{!23}
!glsl.language = !{!24}
!GLSL.API.work_group_size = !{!26}

!0 = !{!"0", !"0", !1}
!1 = !{!2, !3, !4, !5, !6}
!2 = !{!"3", !"0", !"1"}
!3 = !{!"6", !"0", !"1"}
!4 = !{!"11", !"0", !"0"}
!5 = !{!"9", !"7", !"1"}
!6 = !{!"62", !"0", !"1"}
!7 = !{!"0", !"268435470", !8}
!8 = !{!2, !3, !4, !9}
!9 = !{!"62", !"3", !"1"}
!14 = !{!"0", !"0", !15}
!15 = !{!16, !3, !4, !17, !6}
!16 = !{!"4", !"0", !"1"}
!17 = !{!"9", !"0", !"1"}
!18 = !{!"0", !"268435476", !19}
!19 = !{!16, !3, !4, !9}
!23 = !{!"GLCompute"}
!24 = !{!"GLSL"}
!26 = !{!"1", !"1", !"1"}
