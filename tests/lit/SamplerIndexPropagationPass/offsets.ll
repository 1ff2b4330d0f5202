; Every sampling call gets the flat index of its combined image-sampler,
; counted over the used combined image-sampler globals in module order.
; RUN: %pxopt -passes=sampler-index-propagation -S %s | FileCheck %s
;
; Any sampling call the pass cannot resolve leaves the whole module without
; offsets: a sampler argument inserted at another index, a non-constant
; element, an element past the end of its global (4 of 4, or -1 read as
; unsigned), a global that is no combined image-sampler, a use of a sampling
; function that is not a call.
; RUN: sed -e 's/i32 %i2, 2$/i32 %i2, 1/' %s | %pxopt -passes=sampler-index-propagation -S - | FileCheck --check-prefix=NONE %s
; RUN: sed -e 's/@arr to i8\*), i32 2)/@arr to i8*), i32 %n)/' %s | %pxopt -passes=sampler-index-propagation -S - | FileCheck --check-prefix=NONE %s
; RUN: sed -e 's/@arr to i8\*), i32 2)/@arr to i8*), i32 4)/' %s | %pxopt -passes=sampler-index-propagation -S - | FileCheck --check-prefix=NONE %s
; RUN: sed -e 's/@arr to i8\*), i32 2)/@arr to i8*), i32 -1)/' %s | %pxopt -passes=sampler-index-propagation -S - | FileCheck --check-prefix=NONE %s
; RUN: sed -e 's/i8\* bitcast (.* @arr to i8\*), i32 2)/i8* null, i32 2)/' %s | %pxopt -passes=sampler-index-propagation -S - | FileCheck --check-prefix=NONE %s
; RUN: sed -e 's/^;STORE //' %s | %pxopt -passes=sampler-index-propagation -S - | FileCheck --check-prefix=NONE %s
; NONE-NOT: SamplerOffset
target triple = "zyt64"

%samplerImagePair_s2d = type { i32, i32 }
%sampler.arg = type { i32, i32, i32 }

@arr = global [4 x %samplerImagePair_s2d] zeroinitializer
@unused = global %samplerImagePair_s2d zeroinitializer
@grid = global [2 x [3 x %samplerImagePair_s2d]] zeroinitializer
@single = global %samplerImagePair_s2d zeroinitializer
@slot = global <4 x float> (%sampler.arg, <2 x float>)* null

declare i32 @"_Z20VEM::GetSamplerIndexPA4_9samplerIi"(i8*, i32)
declare <4 x float> @"_Z16VEM::Sample._s2d7sampler2f"(%sampler.arg, <2 x float>)
declare <4 x float> @"VEM::Sample._s2dLod"(%sampler.arg, <2 x float>)

; CHECK-LABEL: define <4 x float> @main(
; CHECK: call <4 x float> @"_Z16VEM::Sample._s2d7sampler2f"(%sampler.arg %s2, <2 x float> %c), !SamplerOffset ![[TWO:[0-9]+]]
; CHECK: call <4 x float> @"_Z16VEM::Sample._s2d7sampler2f"(%sampler.arg %s4, <2 x float> %c), !SamplerOffset ![[NINE:[0-9]+]]
; CHECK: call <4 x float> @"VEM::Sample._s2dLod"(%sampler.arg %s10, <2 x float> %c), !SamplerOffset ![[TEN:[0-9]+]]
; CHECK: call <4 x float> @"VEM::Sample._s2dLod"(%sampler.arg %s0, <2 x float> %c), !SamplerOffset ![[ZERO:[0-9]+]]
; CHECK-DAG: ![[TWO]] = !{!"2"}
; CHECK-DAG: ![[NINE]] = !{!"9"}
; CHECK-DAG: ![[TEN]] = !{!"10"}
; CHECK-DAG: ![[ZERO]] = !{!"0"}
define <4 x float> @main(<2 x float> %c, i32 %n) {
  %i2 = call i32 @"_Z20VEM::GetSamplerIndexPA4_9samplerIi"(i8* bitcast ([4 x %samplerImagePair_s2d]* @arr to i8*), i32 2)
  %s2 = insertvalue %sampler.arg undef, i32 %i2, 2
  %r2 = call <4 x float> @"_Z16VEM::Sample._s2d7sampler2f"(%sampler.arg %s2, <2 x float> %c)
  ; @grid starts after the 4 of @arr (@unused takes none): element 5 is 9.
  %i4 = call i32 @"_Z20VEM::GetSamplerIndexPA4_9samplerIi"(i8* bitcast ([2 x [3 x %samplerImagePair_s2d]]* @grid to i8*), i32 5)
  %s4 = insertvalue %sampler.arg undef, i32 %i4, 2
  %r4 = call <4 x float> @"_Z16VEM::Sample._s2d7sampler2f"(%sampler.arg %s4, <2 x float> %c)
  ; @single follows the 6 of @grid.
  %i10 = call i32 @"_Z20VEM::GetSamplerIndexPA4_9samplerIi"(i8* bitcast (%samplerImagePair_s2d* @single to i8*), i32 0)
  %s10 = insertvalue %sampler.arg undef, i32 %i10, 2
  %r10 = call <4 x float> @"VEM::Sample._s2dLod"(%sampler.arg %s10, <2 x float> %c)
  %i0 = call i32 @"_Z20VEM::GetSamplerIndexPA4_9samplerIi"(i8* bitcast ([4 x %samplerImagePair_s2d]* @arr to i8*), i32 0)
  %s0 = insertvalue %sampler.arg undef, i32 %i0, 2
  %r0 = call <4 x float> @"VEM::Sample._s2dLod"(%sampler.arg %s0, <2 x float> %c)
;STORE store <4 x float> (%sampler.arg, <2 x float>)* @"VEM::Sample._s2dLod", <4 x float> (%sampler.arg, <2 x float>)** @slot
  %a = fadd <4 x float> %r2, %r4
  %b = fadd <4 x float> %r10, %r0
  %r = fadd <4 x float> %a, %b
  ret <4 x float> %r
}
