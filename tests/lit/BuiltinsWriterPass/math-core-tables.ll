; The shared cores' constant tables: internal constants in address space 2,
; created once per module by name. exp and exp10 (and sinh, through the
; base-e core) share one 64-byte range table; log1p and pow reach the
; logarithm core of two bases, which share the two input tables.
; RUN: %pxopt -passes='builtins-writer<fast-math=0>' -S %s | FileCheck %s --implicit-check-not=ConstRange.1 --implicit-check-not=Hi_in.1 --implicit-check-not=Lo_in.1
target triple = "zyt64"

; CHECK-DAG: @"VEM::ExpCommon::ConstRange" = internal addrspace(2) constant [16 x float] [float 1.000000e+00, float 0x3FF172B840000000, float 0x3FF306FE00000000, float 0x3FF4BFDAE0000000, float 0x3FF6A09E60000000, float 0x3FF8ACE540000000, float 0x3FFAE89FA0000000, float 0x3FFD5818E0000000, float 1.000000e+00, float 0x3FF02C9A40000000, float 0x3FF059B0E0000000, float 0x3FF0874520000000, float 0x3FF0B55860000000, float 0x3FF0E3EC40000000, float 0x3FF11301E0000000, float 0x3FF1429AA0000000]
; CHECK-DAG: @"::VEM::LogConstants_Lo_in" = internal addrspace(2) constant [9 x float] [float 0xBE6745D180000000, float 0xBE65555560000000, float 0xBE689D89E0000000, float 0xBE6B6DB6E0000000, float 0.000000e+00, float 0.000000e+00, float 0xBE3C71C720000000, float 0xBE499999A0000000, float 0xBE5745D180000000]
; CHECK-DAG: @"::VEM::LogConstants_Hi_in" = internal addrspace(2) constant [9 x float] [float 0x3FF745D180000000, float 0x3FF5555560000000, float 0x3FF3B13B20000000, float 0x3FF24924A0000000, float 1.000000e+00, float 1.000000e+00, float 0x3FEC71C720000000, float 0x3FE99999A0000000, float 0x3FE745D180000000]
; CHECK-DAG: @"::VEM::LogConstants_Hi_out_e" = internal addrspace(2) constant [9 x float] [float 0xBFD7FAFA40000000, float 0xBFD2696220000000, float 0xBFCA93ED40000000, float 0xBFC1178E80000000, float 0.000000e+00, float 0.000000e+00, float 0x3FBE270760000000, float 0x3FCC8FF7C0000000, float 0x3FD4618BC0000000]
; CHECK-DAG: @"::VEM::LogConstants_Poly_2" = internal addrspace(2) constant [8 x float] [float 0x3FC6017720000000, float 0xBFCEAD14E0000000, float 0x3FD27A9FE0000000, float 0xBFD7156960000000, float 0x3FDEC708C0000000, float 0xBFE7154760000000, float 0x3FF7154760000000, float 0x3E54AE0C00000000]
; CHECK-DAG: @"::VEM::LogConstants_Lo_out_2" = internal addrspace(2) constant [9 x float]
; CHECK-DAG: @"::VEM::LogConstants_Poly_e" = internal addrspace(2) constant [9 x float]

define spir_kernel void @k(float addrspace(1)* %p) {
  %x = load float, float addrspace(1)* %p
  %a = call float @_Z3expf(float %x)
  %b = call float @_Z5exp10f(float %a)
  %c = call float @_Z4sinhf(float %b)
  %d = call float @_Z5log1pf(float %c)
  %e = call float @_Z3powff(float %d, float %x)
  store float %e, float addrspace(1)* %p
  ret void
}
declare float @_Z3expf(float)
declare float @_Z5exp10f(float)
declare float @_Z4sinhf(float)
declare float @_Z5log1pf(float)
declare float @_Z3powff(float, float)

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
