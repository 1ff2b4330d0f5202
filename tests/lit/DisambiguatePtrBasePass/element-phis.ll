; Loads of elements addressed through static element-pointer calls merged
; by phis are loaded in each predecessor.
; RUN: %pxopt -passes=disambiguate-ptr-base -S %s | FileCheck %s
target triple = "zyt64"

@res = addrspace(10) global [8 x <4 x float>] zeroinitializer

declare <4 x float> addrspace(10)* @"VEM::GetElementPtrStatic.v4f32"([8 x <4 x float>] addrspace(10)*, i32)

; CHECK-LABEL: define float @element_phi(
; CHECK:       left:
; CHECK-NEXT:    %a = call <4 x float> addrspace(10)* @"VEM::GetElementPtrStatic.v4f32"({{.*}}, i32 1)
; CHECK-NEXT:    [[EA:%.*]] = getelementptr <4 x float>, <4 x float> addrspace(10)* %a, i32 0, i32 2
; CHECK-NEXT:    %deref_load = load float, float addrspace(10)* [[EA]]
; CHECK:       right:
; CHECK-NEXT:    %b = call <4 x float> addrspace(10)* @"VEM::GetElementPtrStatic.v4f32"({{.*}}, i32 5)
; CHECK-NEXT:    [[EB:%.*]] = getelementptr <4 x float>, <4 x float> addrspace(10)* %b, i32 0, i32 2
; CHECK-NEXT:    %deref_load1 = load float, float addrspace(10)* [[EB]]
; CHECK:       join:
; CHECK-NEXT:    %drefPhi = phi float [ %deref_load, %left ], [ %deref_load1, %right ]
; CHECK-NEXT:    ret float %drefPhi
define float @element_phi(i1 %c) {
entry:
  br i1 %c, label %left, label %right
left:
  %a = call <4 x float> addrspace(10)* @"VEM::GetElementPtrStatic.v4f32"([8 x <4 x float>] addrspace(10)* @res, i32 1)
  br label %join
right:
  %b = call <4 x float> addrspace(10)* @"VEM::GetElementPtrStatic.v4f32"([8 x <4 x float>] addrspace(10)* @res, i32 5)
  br label %join
join:
  %p = phi <4 x float> addrspace(10)* [ %a, %left ], [ %b, %right ]
  %e = getelementptr <4 x float>, <4 x float> addrspace(10)* %p, i32 0, i32 2
  %v = load float, float addrspace(10)* %e
  ret float %v
}

; A phi with another user keeps its load: erasing it would lose that user.
; CHECK-LABEL: define float @phi_used_twice(
; CHECK:         %p = phi <4 x float> addrspace(10)*
; CHECK:         %v = load float, float addrspace(10)* %e
define float @phi_used_twice(i1 %c, <4 x float> addrspace(10)* addrspace(1)* %slot) {
entry:
  br i1 %c, label %left, label %right
left:
  %a = call <4 x float> addrspace(10)* @"VEM::GetElementPtrStatic.v4f32"([8 x <4 x float>] addrspace(10)* @res, i32 1)
  br label %join
right:
  %b = call <4 x float> addrspace(10)* @"VEM::GetElementPtrStatic.v4f32"([8 x <4 x float>] addrspace(10)* @res, i32 5)
  br label %join
join:
  %p = phi <4 x float> addrspace(10)* [ %a, %left ], [ %b, %right ]
  %e = getelementptr <4 x float>, <4 x float> addrspace(10)* %p, i32 0, i32 2
  %v = load float, float addrspace(10)* %e
  store <4 x float> addrspace(10)* %p, <4 x float> addrspace(10)* addrspace(1)* %slot
  ret float %v
}

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
