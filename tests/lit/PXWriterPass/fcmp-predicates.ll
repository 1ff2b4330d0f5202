; Floating-point compares by predicate: ordered compares directly, the
; unordered ones without NaN freedom as the negated opposite compare,
; one/ueq as two less-than compares, ord/uno through the NaN test; precise
; unless NaNs are excluded. false and true move their constant. A result
; whose users need 1 / 0 is normalised by a select; one only branched on or
; unused stays raw.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "fcmps"
; CHECK: label
; CHECK-NEXT: eq 0:{{[0-9]+}}.x(t0), [[A:2:[0-9]+]].xxxx(t0), [[B:2:[0-9]+]].xxxx(t0) {{.*}}precise
; CHECK-NEXT: eq{{.*}}, [[A]].xxxx(t0), [[B]].xxxx(t0){{( flags [^ ]*)?( aux.*| scope.*| line.*)?$}}
; CHECK-NEXT: gt{{.*}}, [[A]].xxxx(t0), [[B]].xxxx(t0) {{.*}}precise
; ugt: not (a <= b).
; CHECK-NEXT: le 0:[[UGT:[0-9]+]].x(t0), [[A]].xxxx(t0), [[B]].xxxx(t0) {{.*}}precise
; CHECK-NEXT: sel 0:[[UGT]].x(t0), 0:[[UGT]].xxxx(t0), 15:0x0.xxxx(t5), 15:0x1.xxxx(t5)
; ugt without NaNs is gt, normalised for the zext.
; CHECK-NEXT: gt 0:[[UGTNN:[0-9]+]].x(t0), [[A]].xxxx(t0), [[B]].xxxx(t0){{( flags [^ ]*)?( aux.*| scope.*| line.*)?$}}
; CHECK-NEXT: sel 0:[[UGTNN]].x(t0), 0:[[UGTNN]].xxxx(t0), 15:0x1.xxxx(t5), 15:0x0.xxxx(t5)
; uge, ult, ule: not (a < b), not (a >= b), not (a > b).
; CHECK-NEXT: lt 0:[[R:[0-9]+]].x(t0), [[A]].xxxx(t0), [[B]].xxxx(t0) {{.*}}precise
; CHECK-NEXT: sel 0:[[R]].x(t0), 0:[[R]].xxxx(t0), 15:0x0.xxxx(t5), 15:0x1.xxxx(t5)
; CHECK-NEXT: ge 0:[[R:[0-9]+]].x(t0), [[A]].xxxx(t0), [[B]].xxxx(t0) {{.*}}precise
; CHECK-NEXT: sel 0:[[R]].x(t0), 0:[[R]].xxxx(t0), 15:0x0.xxxx(t5), 15:0x1.xxxx(t5)
; CHECK-NEXT: gt 0:[[R:[0-9]+]].x(t0), [[A]].xxxx(t0), [[B]].xxxx(t0) {{.*}}precise
; CHECK-NEXT: sel 0:[[R]].x(t0), 0:[[R]].xxxx(t0), 15:0x0.xxxx(t5), 15:0x1.xxxx(t5)
; one: a < b or b < a.
; CHECK-NEXT: lt 0:[[T:[0-9]+]].x(t0), [[A]].xxxx(t0), [[B]].xxxx(t0) {{.*}}precise
; CHECK-NEXT: lt 0:[[R:[0-9]+]].x(t0), [[B]].xxxx(t0), [[A]].xxxx(t0) {{.*}}precise
; CHECK-NEXT: or 0:[[R]].x(t0), 0:[[T]].xxxx(t0), 0:[[R]].xxxx(t0)
; ueq: not one.
; CHECK-NEXT: lt 0:[[T:[0-9]+]].x(t0), [[A]].xxxx(t0), [[B]].xxxx(t0) {{.*}}precise
; CHECK-NEXT: lt 0:[[R:[0-9]+]].x(t0), [[B]].xxxx(t0), [[A]].xxxx(t0) {{.*}}precise
; CHECK-NEXT: or 0:[[R]].x(t0), 0:[[T]].xxxx(t0), 0:[[R]].xxxx(t0)
; CHECK-NEXT: sel 0:[[R]].x(t0), 0:[[R]].xxxx(t0), 15:0x0.xxxx(t5), 15:0x1.xxxx(t5)
; ord: neither is NaN; uno: either is.
; CHECK-NEXT: isnan 0:[[R:[0-9]+]].x(t0), [[A]].xxxx(t0){{( flags [^ ]*)?( aux.*| scope.*| line.*)?$}}
; CHECK-NEXT: isnan 0:[[T:[0-9]+]].x(t0), [[B]].xxxx(t0)
; CHECK-NEXT: or 0:[[R]].x(t0), 0:[[R]].xxxx(t0), 0:[[T]].xxxx(t0)
; CHECK-NEXT: sel 0:[[R]].x(t0), 0:[[R]].xxxx(t0), 15:0x0.xxxx(t5), 15:0x1.xxxx(t5)
; CHECK-NEXT: isnan 0:[[R:[0-9]+]].x(t0), [[A]].xxxx(t0)
; CHECK-NEXT: isnan 0:[[T:[0-9]+]].x(t0), [[B]].xxxx(t0)
; CHECK-NEXT: or 0:[[R]].x(t0), 0:[[R]].xxxx(t0), 0:[[T]].xxxx(t0)
; CHECK-NEXT: ne{{.*}}, [[A]].xxxx(t0), [[B]].xxxx(t0) {{.*}}precise
; CHECK-NEXT: mov{{.*}}, 15:0x0.xxxx(t4)
; CHECK-NEXT: mov{{.*}}, 15:0x1.xxxx(t4)
; CHECK-NEXT: mov {{.*}}(t5), 0:[[UGTNN]].xxxx(t5)
; olt only branched on stays raw.
; CHECK-NEXT: lt 0:[[OLT:[0-9]+]].x(t0), [[A]].xxxx(t0), [[B]].xxxx(t0) {{.*}}precise
; CHECK-NEXT: br.cond 0:[[OLT]].xxxx(t0)
define spir_kernel void @fcmps(float %a, float %b, i32 addrspace(1)* %out) {
  %oeq = fcmp oeq float %a, %b
  %oeq.nn = fcmp nnan oeq float %a, %b
  %ogt = fcmp ogt float %a, %b
  %ugt = fcmp ugt float %a, %b
  %ugt.nn = fcmp nnan ugt float %a, %b
  %uge = fcmp uge float %a, %b
  %ult = fcmp ult float %a, %b
  %ule = fcmp ule float %a, %b
  %one = fcmp one float %a, %b
  %ueq = fcmp ueq float %a, %b
  %ord = fcmp ord float %a, %b
  %uno = fcmp uno float %a, %b
  %une = fcmp une float %a, %b
  %false = fcmp false float %a, %b
  %true = fcmp true float %a, %b
  %z = zext i1 %ugt.nn to i32
  %olt = fcmp olt float %a, %b
  br i1 %olt, label %x, label %y
x:
  ret void
y:
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
