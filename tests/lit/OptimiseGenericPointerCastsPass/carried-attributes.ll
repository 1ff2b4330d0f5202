; Moving a generic pointer's uses onto the concrete pointer rebuilds each
; user with its name, metadata, volatility, alignment, ordering and scope.
; RUN: %pxopt -passes=optimise-generic-pointer-casts -S %s | FileCheck %s
target triple = "zyt64"

declare void @"_Z21::VEM:spillToConstant"(i8 addrspace(4)*)

; CHECK-LABEL: define float @carried_over(
; CHECK-NOT:     addrspacecast
; CHECK:         %e = getelementptr inbounds i32, i32 addrspace(1)* %p, i64 1, !user.mark !1
; CHECK-NEXT:    %f = bitcast i32 addrspace(1)* %e to float addrspace(1)*, !user.mark !1
; CHECK-NEXT:    %l = load volatile float, float addrspace(1)* %f, align 8, !nontemporal !2
; CHECK-NEXT:    store atomic volatile i32 7, i32 addrspace(1)* %e syncscope("workgroup") release, align 4, !user.mark !1
; CHECK-NEXT:    %x = cmpxchg weak volatile i32 addrspace(1)* %p, i32 0, i32 1 syncscope("workgroup") acq_rel monotonic, align 4, !user.mark !1
; CHECK-NEXT:    %r = atomicrmw volatile xchg i32 addrspace(1)* %e, i32 3 syncscope("workgroup") seq_cst, align 4, !user.mark !1
define float @carried_over(i32 addrspace(1)* %p) {
  %g = addrspacecast i32 addrspace(1)* %p to i32 addrspace(4)*
  %e = getelementptr inbounds i32, i32 addrspace(4)* %g, i64 1, !user.mark !1
  %f = bitcast i32 addrspace(4)* %e to float addrspace(4)*, !user.mark !1
  %l = load volatile float, float addrspace(4)* %f, align 8, !nontemporal !2
  store atomic volatile i32 7, i32 addrspace(4)* %e syncscope("workgroup") release, align 4, !user.mark !1
  %x = cmpxchg weak volatile i32 addrspace(4)* %g, i32 0, i32 1 syncscope("workgroup") acq_rel monotonic, align 4, !user.mark !1
  %r = atomicrmw volatile xchg i32 addrspace(4)* %e, i32 3 syncscope("workgroup") seq_cst, align 4, !user.mark !1
  ret float %l
}

; The cast that only a spill to constant memory uses keeps its generic
; pointer, and so does the generic cast it reads.
; CHECK-LABEL: define void @spilled(
; CHECK:         %g = addrspacecast i32 addrspace(1)* %p to i32 addrspace(4)*
; CHECK-NEXT:    %s = bitcast i32 addrspace(4)* %g to i8 addrspace(4)*
; CHECK-NEXT:    call void @"_Z21::VEM:spillToConstant"(i8 addrspace(4)* %s)
define void @spilled(i32 addrspace(1)* %p) {
  %g = addrspacecast i32 addrspace(1)* %p to i32 addrspace(4)*
  %s = bitcast i32 addrspace(4)* %g to i8 addrspace(4)*
  call void @"_Z21::VEM:spillToConstant"(i8 addrspace(4)* %s)
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
!1 = !{!"kept"}
!2 = !{i32 1}
