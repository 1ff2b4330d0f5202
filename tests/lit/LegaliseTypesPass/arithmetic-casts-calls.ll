; Addition carries, subtraction borrows and shifts move bits across
; elements; products, divisions, remainders and arithmetic shifts are
; computed on i64 with the operands extended as the operator needs; zext
; fills with zero, sext with the sign; bit counts add up element counts;
; a ballot with an illegal result calls "::VEM::subgroupBallotLegalised",
; any other call keeps its illegal result for the writer to report.
; RUN: %pxopt -passes=legalise-types -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-LABEL: define i64 @add_sub(
; CHECK:     %legaliseAdd = insertelement <3 x i16>
; CHECK:     %legaliseSub = insertelement <3 x i16>
; CHECK-NOT: i48
; CHECK:     ret i64
define i64 @add_sub(i64 %a, i64 %b) {
  %x = trunc i64 %a to i48
  %y = trunc i64 %b to i48
  %s = add i48 %x, %y
  %d = sub i48 %s, %y
  %w = zext i48 %d to i64
  ret i64 %w
}

; CHECK-LABEL: define i32 @shifts(
; CHECK:     %legaliseShl = insertelement <3 x i8>
; CHECK:     %legaliseLShr = insertelement <3 x i8>
; CHECK:     ret i32
define i32 @shifts(i32 %a) {
  %x = trunc i32 %a to i24
  %l = shl i24 %x, 5
  %r = lshr i24 %l, 3
  %w = zext i24 %r to i32
  ret i32 %w
}

; CHECK-LABEL: define i64 @wide_ops(
; CHECK:      shufflevector <5 x i8> {{.*}}, <5 x i8> zeroinitializer, <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 5, i32 5>
; CHECK:      shl i64 {{.*}}, 24
; CHECK-NEXT: ashr i64 {{.*}}, 24
; CHECK:      sdiv i64
; CHECK-NEXT: bitcast i64 {{.*}} to <8 x i8>
; CHECK-NEXT: %legaliseBinOp = shufflevector <8 x i8> {{.*}}, <8 x i8> undef, <5 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4>
; CHECK:      mul i64
; CHECK:      %legaliseCast = ashr i64 {{.*}}, 24
; CHECK-NEXT: ret i64 %legaliseCast
define i64 @wide_ops(i64 %a, i64 %b) {
  %x = trunc i64 %a to i40
  %y = trunc i64 %b to i40
  %q = sdiv i40 %x, %y
  %m = mul i40 %q, %y
  %w = sext i40 %m to i64
  ret i64 %w
}

; CHECK-LABEL: define i32 @casts(
; CHECK:      shufflevector <3 x i8> {{.*}}, <3 x i8> zeroinitializer, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
; CHECK:      shl i64 {{.*}}, 40
; CHECK-NEXT: ashr i64 {{.*}}, 40
; CHECK-NEXT: bitcast i64 {{.*}} to <2 x i32>
; CHECK-NEXT: extractelement <2 x i32>
; CHECK:      %legaliseCast = trunc i16 {{.*}} to i8
; CHECK:      ret i32
define i32 @casts(i32 %a, i48 %b) {
  %x = trunc i32 %a to i24
  %z = zext i24 %x to i32
  %s = sext i24 %x to i32
  %t = trunc i48 %b to i8
  %t32 = zext i8 %t to i32
  %zs = add i32 %z, %s
  %r = add i32 %zs, %t32
  ret i32 %r
}

; A truncation to a vector form narrower than one element of the source's
; keeps the low bytes of the first element.
; CHECK-LABEL: define i32 @trunc_to_narrower_vector(
; CHECK-NOT:  trunc i32 {{.*}} to <3 x i8>
; CHECK:      [[BYTES:%.*]] = bitcast <3 x i32> %legaliseBinOp to <12 x i8>
; CHECK-NEXT: shufflevector <12 x i8> [[BYTES]], <12 x i8> undef, <3 x i32> <i32 0, i32 1, i32 2>
; CHECK:      ret i32
define i32 @trunc_to_narrower_vector(i64 %a, i64 %b) {
  %lo = zext i64 %a to i96
  %hi = zext i64 %b to i96
  %hs = shl i96 %hi, 40
  %x = or i96 %lo, %hs
  %t = trunc i96 %x to i24
  %r = zext i24 %t to i32
  ret i32 %r
}

declare i48 @llvm.ctpop.i48(i48)
declare i48 @llvm.ctlz.i48(i48, i1)
declare i48 @llvm.cttz.i48(i48, i1)

; CHECK-LABEL: define i32 @counts(
; CHECK:     %legaliseCtpop = add i16
; CHECK:     %legaliseCtlz = select i1
; CHECK:     %legaliseCttz = select i1
; CHECK:     ret i32
define i32 @counts(i64 %a) {
  %x = trunc i64 %a to i48
  %p = call i48 @llvm.ctpop.i48(i48 %x)
  %l = call i48 @llvm.ctlz.i48(i48 %x, i1 false)
  %t = call i48 @llvm.cttz.i48(i48 %x, i1 false)
  %pl = add i48 %p, %l
  %plt = add i48 %pl, %t
  %r = trunc i48 %plt to i32
  ret i32 %r
}

declare i24 @"_Z21::VEM::subgroupBallotb"(i1)
declare i24 @other(i1)

; CHECK-LABEL: define i32 @calls(
; CHECK:     %legalizeCall = call <3 x i8> @{{.*}}::VEM::subgroupBallotLegalised{{.*}}(i1 %c)
; CHECK:     %o = call i24 @other(i1 %c)
; CHECK:     ret i32
define i32 @calls(i1 %c) {
  %b = call i24 @"_Z21::VEM::subgroupBallotb"(i1 %c)
  %o = call i24 @other(i1 %c)
  %s = add i24 %b, %o
  %w = zext i24 %s to i32
  ret i32 %w
}
