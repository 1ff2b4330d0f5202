; Constant expressions used by instructions become instructions at the top
; of the entry block, one per distinct constant and function, operands
; before their users.
; RUN: %pxopt -passes=break-const-expr -S %s | FileCheck %s
target triple = "zyt64"

@g = global [4 x i32] zeroinitializer
@h = global i32 0
@f32 = global float 0.0

; Globals' initialisers keep their expressions.
; CHECK: @uses_expression = global i32* getelementptr inbounds ([4 x i32], [4 x i32]* @g, i32 0, i32 1)
@uses_expression = global i32* getelementptr inbounds ([4 x i32], [4 x i32]* @g, i32 0, i32 1)

; CHECK-LABEL: define void @store_gep(
; CHECK-NEXT:  entry:
; CHECK-NEXT:    [[P:%.*]] = getelementptr inbounds [4 x i32], [4 x i32]* @g, i32 0, i32 2
; CHECK-NEXT:    store i32 1, i32* [[P]]
define void @store_gep() {
entry:
  store i32 1, i32* getelementptr ([4 x i32], [4 x i32]* @g, i32 0, i32 2)
  ret void
}

; The same expression in two blocks and a phi: one instruction.
; CHECK-LABEL: define i32 @two_blocks(
; CHECK-NEXT:  entry:
; CHECK-NEXT:    [[Q:%.*]] = getelementptr inbounds [4 x i32], [4 x i32]* @g, i32 0, i32 2
; CHECK-NOT:     getelementptr
; CHECK:         load i32, i32* [[Q]]
; CHECK:       then:
; CHECK-NEXT:    store i32 2, i32* [[Q]]
; CHECK:       done:
; CHECK-NEXT:    phi i32* [ [[Q]], %entry ], [ [[Q]], %then ]
define i32 @two_blocks(i1 %c) {
entry:
  %v = load i32, i32* getelementptr ([4 x i32], [4 x i32]* @g, i32 0, i32 2)
  br i1 %c, label %then, label %done
then:
  store i32 2, i32* getelementptr ([4 x i32], [4 x i32]* @g, i32 0, i32 2)
  br label %done
done:
  %p = phi i32* [ getelementptr ([4 x i32], [4 x i32]* @g, i32 0, i32 2), %entry ], [ getelementptr ([4 x i32], [4 x i32]* @g, i32 0, i32 2), %then ]
  %w = load i32, i32* %p
  ret i32 %w
}

; The same expression in another function gets its own instruction.
; CHECK-LABEL: define void @other_function(
; CHECK-NEXT:    [[R:%.*]] = getelementptr inbounds [4 x i32], [4 x i32]* @g, i32 0, i32 2
; CHECK-NEXT:    store i32 3, i32* [[R]]
define void @other_function() {
  store i32 3, i32* getelementptr ([4 x i32], [4 x i32]* @g, i32 0, i32 2)
  ret void
}

; Nested expressions: the inner one first; an inner expression shared with
; a later user is reused where it stands. Existing instructions follow.
; CHECK-LABEL: define i32 @nested(
; CHECK-NEXT:    [[C:%.*]] = bitcast float* @f32 to [4 x i32]*
; CHECK-NEXT:    [[E:%.*]] = getelementptr [4 x i32], [4 x i32]* [[C]], i32 0, i32 1
; CHECK-NEXT:    [[I:%.*]] = ptrtoint i32* [[E]] to i32
; CHECK-NEXT:    [[A:%.*]] = alloca i32
; CHECK-NEXT:    store i32 [[I]], i32* [[A]]
; CHECK-NEXT:    [[L:%.*]] = load i32, i32* [[E]]
; CHECK-NEXT:    store [4 x i32]* [[C]], [4 x i32]** null
define i32 @nested() {
  %a = alloca i32
  store i32 ptrtoint (i32* getelementptr ([4 x i32], [4 x i32]* bitcast (float* @f32 to [4 x i32]*), i32 0, i32 1) to i32), i32* %a
  %l = load i32, i32* getelementptr ([4 x i32], [4 x i32]* bitcast (float* @f32 to [4 x i32]*), i32 0, i32 1)
  store [4 x i32]* bitcast (float* @f32 to [4 x i32]*), [4 x i32]** null
  ret i32 %l
}

; A cast of an element-pointer expression: two instructions, the inner
; element pointer (found through the work list) first.
; CHECK-LABEL: define i8 @cast_of_gep(
; CHECK-NEXT:    [[G:%.*]] = getelementptr inbounds [4 x i32], [4 x i32]* @g, i32 0, i32 1
; CHECK-NEXT:    [[B:%.*]] = bitcast i32* [[G]] to i8*
; CHECK-NEXT:    [[L:%.*]] = load i8, i8* [[B]]
; CHECK-NEXT:    ret i8 [[L]]
define i8 @cast_of_gep() {
  %l = load i8, i8* bitcast (i32* getelementptr ([4 x i32], [4 x i32]* @g, i32 0, i32 1) to i8*)
  ret i8 %l
}

; A constant structure with an expression element: an insertvalue chain
; over every element, starting from undef.
; CHECK-LABEL: define { i32, i32*, float } @struct_return(
; CHECK-NEXT:    [[S0:%.*]] = getelementptr inbounds [4 x i32], [4 x i32]* @g, i32 0, i32 3
; CHECK-NEXT:    [[S1:%.*]] = insertvalue { i32, i32*, float } undef, i32 7, 0
; CHECK-NEXT:    [[S2:%.*]] = insertvalue { i32, i32*, float } [[S1]], i32* [[S0]], 1
; CHECK-NEXT:    [[S3:%.*]] = insertvalue { i32, i32*, float } [[S2]], float 1.000000e+00, 2
; CHECK-NEXT:    ret { i32, i32*, float } [[S3]]
define { i32, i32*, float } @struct_return() {
  ret { i32, i32*, float } { i32 7, i32* getelementptr ([4 x i32], [4 x i32]* @g, i32 0, i32 3), float 1.0 }
}

; Plain constant structures and vectors stay as they are.
; CHECK-LABEL: define <2 x i32*> @plain_vector(
; CHECK-NEXT:    store { i32, float } { i32 1, float undef }, { i32, float }* null
; CHECK-NEXT:    ret <2 x i32*> <i32* @h, i32* undef>
define <2 x i32*> @plain_vector() {
  store { i32, float } { i32 1, float undef }, { i32, float }* null
  ret <2 x i32*> <i32* @h, i32* undef>
}

; A vector with an expression element: an insertelement chain, i32 indices.
; CHECK-LABEL: define <2 x i32*> @vector_with_expression(
; CHECK-NEXT:    [[V0:%.*]] = getelementptr inbounds [4 x i32], [4 x i32]* @g, i32 0, i32 1
; CHECK-NEXT:    [[V1:%.*]] = insertelement <2 x i32*> undef, i32* @h, i32 0
; CHECK-NEXT:    [[V2:%.*]] = insertelement <2 x i32*> [[V1]], i32* [[V0]], i32 1
; CHECK-NEXT:    ret <2 x i32*> [[V2]]
define <2 x i32*> @vector_with_expression() {
  ret <2 x i32*> <i32* @h, i32* getelementptr ([4 x i32], [4 x i32]* @g, i32 0, i32 1)>
}

; An expression inside a structure inside a structure is found too.
; CHECK-LABEL: define { i32, { i32* } } @nested_struct(
; CHECK-NEXT:    [[N0:%.*]] = getelementptr inbounds [4 x i32], [4 x i32]* @g, i32 0, i32 1
; CHECK-NEXT:    [[N1:%.*]] = insertvalue { i32* } undef, i32* [[N0]], 0
; CHECK-NEXT:    [[N2:%.*]] = insertvalue { i32, { i32* } } undef, i32 1, 0
; CHECK-NEXT:    [[N3:%.*]] = insertvalue { i32, { i32* } } [[N2]], { i32* } [[N1]], 1
; CHECK-NEXT:    ret { i32, { i32* } } [[N3]]
define { i32, { i32* } } @nested_struct() {
  ret { i32, { i32* } } { i32 1, { i32* } { i32* getelementptr ([4 x i32], [4 x i32]* @g, i32 0, i32 1) } }
}
