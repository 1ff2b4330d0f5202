target triple = "zyt64"
declare void @consume(i12)
define i32 @nibble(i32 %x) {
  %t = trunc i32 %x to i12
  %s = add i12 %t, 1
  call void @consume(i12 %s)
  %w = zext i12 %s to i32
  ret i32 %w
}
