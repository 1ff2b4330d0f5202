; A phi whose incoming value no rule can rebuild (a sign extension to 96
; bits) fails the compile with an internal error, and the module stays
; whole: the new phi has an entry for every predecessor, the value it
; could not rebuild reaches it bit-cast. pxopt verifies after the pass.
; RUN: not %pxopt -passes=legalise-types -S %s 2>&1 | FileCheck %s
; CHECK:     Internal error: type legalisation of f cannot rebuild a sext wider than 64 bits.
; CHECK-NOT: Broken function
target triple = "zyt64"

define i64 @f(i64 %a, i64 %c) {
entry:
  %x = zext i64 %a to i96
  %y = sext i64 %c to i96
  %s = add i96 %x, %y
  %cmp = icmp slt i64 %a, %c
  br i1 %cmp, label %then, label %else
then:
  %u = add i96 %s, 7
  br label %join
else:
  %v = xor i96 %x, 5
  br label %join
join:
  %ph = phi i96 [ %u, %then ], [ %v, %else ]
  %t = trunc i96 %ph to i24
  %r = zext i24 %t to i64
  ret i64 %r
}
