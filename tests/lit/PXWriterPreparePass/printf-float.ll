; A float that the variadic call widened to double reaches printf as the
; float itself, scalar or vector; a double that was never a float stays.
; RUN: %pxopt -passes=px-writer-prepare -S %s | FileCheck %s --implicit-check-not="fpext <"
target triple = "zyt64"

@fmt = private unnamed_addr addrspace(2) constant [9 x i8] c"%f %v2f\0A\00", align 1

; CHECK-LABEL: define void @widened(
; CHECK-NEXT: %c = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* getelementptr inbounds ([9 x i8], [9 x i8] addrspace(2)* @fmt, i64 0, i64 0), float %x, <2 x float> %v)
; CHECK-NEXT: ret void
define void @widened(float %x, <2 x float> %v) {
  %d = fpext float %x to double
  %w = fpext <2 x float> %v to <2 x double>
  %c = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* getelementptr inbounds ([9 x i8], [9 x i8] addrspace(2)* @fmt, i64 0, i64 0), double %d, <2 x double> %w)
  ret void
}

; The widened value has another use: it stays for that use.
; CHECK-LABEL: define double @shared(
; CHECK-NEXT: %d = fpext float %x to double
; CHECK-NEXT: %c = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* getelementptr inbounds ([9 x i8], [9 x i8] addrspace(2)* @fmt, i64 0, i64 0), float %x)
; CHECK-NEXT: ret double %d
define double @shared(float %x) {
  %d = fpext float %x to double
  %c = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* getelementptr inbounds ([9 x i8], [9 x i8] addrspace(2)* @fmt, i64 0, i64 0), double %d)
  ret double %d
}

; CHECK-LABEL: define void @double(
; CHECK-NEXT: %c = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* getelementptr inbounds ([9 x i8], [9 x i8] addrspace(2)* @fmt, i64 0, i64 0), double %y)
define void @double(double %y) {
  %c = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* getelementptr inbounds ([9 x i8], [9 x i8] addrspace(2)* @fmt, i64 0, i64 0), double %y)
  ret void
}

declare i32 @printf(i8 addrspace(2)*, ...)
