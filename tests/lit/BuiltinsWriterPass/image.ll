; The image, derivative, interpolation and reflection bodies of a GLSL
; module. Image loads take the nine sampling operands (a multisample load
; passes its sample in the sample slot), stores and atomics the back end's
; own; the memory qualifiers of the identifier become modifiers. Fine and
; coarse derivatives take the y derivative first; interpolateAtSample clamps
; its sample to [0, 7]; the quad operations are convergent. An image of a
; type the suffix table does not know, or a call short of the arguments its
; form reads, fails the compile.
; RUN: %pxopt -passes='builtins-writer<fast-math=0>' -print-pending-builtins -S %s 2>&1 | FileCheck %s --implicit-check-not=pending
; RUN: sed -e 's/^;BAD //' %s | not %pxopt -passes=builtins-writer -S 2>&1 | FileCheck %s --check-prefix=BAD
; RUN: %pxopt -passes='builtins-writer<fast-math=0>' -S %s | FileCheck %s --check-prefix=ATTR
; RUN: %pxopt -passes=builtins-writer -S %s -o %t.first
; RUN: %pxopt -passes=builtins-writer -S %s -o %t.second
; RUN: diff %t.first %t.second
target triple = "zyt64"
; CHECK-LABEL: define private <4 x float> @_Z9imageLoadP9image_I2dDv2_i(%image_I2d* %image, <2 x i32> %coords)
; CHECK: %0 = call contract <4 x float> @"_Z29VEM::Sample.LOD.ImageLoad_I2dP9image_I2dDv2_ijfjjfjj"(%image_I2d* %image, <2 x i32> %coords, i32 0, float 0.000000e+00, i32 0, i32 0, float 0.000000e+00, i32 0, i32 0)
; CHECK-LABEL: define private <4 x float> @_Z25imageLoadCoherentVolatileP9image_I2dDv2_i(%image_I2d* %image, <2 x i32> %coords)
; CHECK: %0 = call contract <4 x float> @"_Z47VEM::Sample.LOD.ImageLoad_I2d.Coherent.VolatileP9image_I2dDv2_ijfjjfjj"(%image_I2d* %image, <2 x i32> %coords, i32 0, float 0.000000e+00, i32 0, i32 0, float 0.000000e+00, i32 0, i32 0)
; CHECK-LABEL: define private i32 @_Z15sparseImageLoadP9image_I2dDv2_iPDv4_f(%image_I2d* %image, <2 x i32> %coords, <4 x float>* %texel)
; CHECK: %0 = call { <4 x float>, i32 } @"_Z36VEM::Sample.LOD.ImageLoad_I2d.sparseP9image_I2dDv2_ijfjjfjj"(%image_I2d* %image, <2 x i32> %coords, i32 0, float 0.000000e+00, i32 0, i32 0, float 0.000000e+00, i32 0, i32 0)
; CHECK-LABEL: define private <4 x i32> @_Z9imageLoadP12image_uI2dMSDv2_ii(%image_uI2dMS* %image, <2 x i32> %coords, i32 %0)
; CHECK: %1 = call <4 x i32> @"_Z32VEM::Sample.LOD.ImageLoad_uI2dMSP12image_uI2dMSDv2_ijfjjfij"(%image_uI2dMS* %image, <2 x i32> %coords, i32 0, float 0.000000e+00, i32 0, i32 0, float 0.000000e+00, i32 %0, i32 0)
; CHECK-LABEL: define private void @_Z10imageStoreP9image_I2dDv2_iDv4_f(%image_I2d* %image, <2 x i32> %coords, <4 x float> %data)
; CHECK: call void @"_Z17VEM::TexWrite_I2dP9image_I2dDv2_iDv4_fjj"(%image_I2d* %image, <2 x i32> %coords, <4 x float> %data, i32 0, i32 1)
; CHECK-LABEL: define private void @_Z22imageStoreSkipOOBCheckP9image_I2dDv2_iDv4_f(%image_I2d* %image, <2 x i32> %coords, <4 x float> %data)
; CHECK: call void @"_Z30VEM::TexWrite_I2d.SkipOOBCheckP9image_I2dDv2_iDv4_fjj"(%image_I2d* %image, <2 x i32> %coords, <4 x float> %data, i32 0, i32 1)
; CHECK-LABEL: define private void @_Z10imageStoreP12image_uI2dMSDv2_iiDv4_j(%image_uI2dMS* %image, <2 x i32> %coords, i32 %sample, <4 x i32> %data)
; CHECK: call void @"_Z20VEM::TexWrite_uI2dMSP12image_uI2dMSDv2_iDv4_jij"(%image_uI2dMS* %image, <2 x i32> %coords, <4 x i32> %data, i32 %sample, i32 1)
; CHECK-LABEL: define private i32 @_Z19imageAtomicCompSwapP12image_uI2dMSDv2_iijj(%image_uI2dMS* %image, <2 x i32> %coords, i32 %0, i32 %compare, i32 %data)
; CHECK: %1 = call i32 @"_Z34VEM::AtomicCompSwap_uI2dMSDv2_iijjP12image_uI2dMSDv2_ijj"(%image_uI2dMS* %image, <2 x i32> %coords, i32 %data, i32 %compare)
; CHECK-LABEL: define private i32 @_Z14imageAtomicAddP12image_uI2dMSDv2_iij(%image_uI2dMS* %image, <2 x i32> %coords, i32 %0, i32 %data)
; CHECK: %1 = call i32 @"_Z28VEM::AtomicAdd_uI2dMSDv2_iijP12image_uI2dMSDv2_ij"(%image_uI2dMS* %image, <2 x i32> %coords, i32 %data)
; CHECK-LABEL: define private i32 @_Z30imageAtomicAddCoherentVolatileP12image_uI2dMSDv2_iij(%image_uI2dMS* %image, <2 x i32> %coords, i32 %0, i32 %data)
; CHECK: %1 = call i32 @"_Z52VEM::AtomicAdd_uI2dMSDv2_iijCoherentVolatileVolatileP12image_uI2dMSDv2_ij"(%image_uI2dMS* %image, <2 x i32> %coords, i32 %data)
; CHECK-LABEL: define private <4 x float> @_Z6fwidthDv4_f(<4 x float> %x)
; CHECK: %0 = call contract <4 x float> @llvm.zyt.dFdy.v4f32(<4 x float> %x)
; CHECK: %2 = call contract <4 x float> @llvm.zyt.dFdx.v4f32(<4 x float> %x)
; CHECK-LABEL: define private <4 x float> @_Z10fwidthFineDv4_f(<4 x float> %x)
; CHECK: %0 = call contract <4 x float> @"_Z10::VEM:DSYFDv4_f"(<4 x float> %x)
; CHECK: %2 = call contract <4 x float> @"_Z10::VEM:DSXFDv4_f"(<4 x float> %x)
; CHECK-LABEL: define private float @_Z4dFdxf(float %x)
; CHECK: %0 = call contract float @llvm.zyt.dFdx.f32(float %x)
; CHECK-LABEL: define private <4 x float> @_Z19interpolateAtSampleDv4_fi(<4 x float> %arg0, i32 %arg1)
; CHECK: %0 = call i32 @_Z3minii(i32 %arg1, i32 7)
; CHECK: %1 = call i32 @_Z3maxii(i32 %0, i32 0)
; CHECK: %2 = call contract <4 x float> @"_Z24VEM::InterPolateAtSampleDv4_fi"(<4 x float> %arg0, i32 %1)
; CHECK-LABEL: define private <4 x float> @_Z19interpolateAtOffsetDv4_fDv2_f(<4 x float> %arg0, <2 x float> %arg1)
; CHECK: %0 = call contract <4 x float> @"_Z24VEM::InterPolateAtOffsetDv4_fDv2_f"(<4 x float> %arg0, <2 x float> %arg1)
; CHECK-LABEL: define private <4 x float> @_Z21interpolateAtCentroidDv4_f(<4 x float> %arg)
; CHECK: %0 = call contract <4 x float> @"_Z26VEM::InterPolateAtCentroidDv4_f"(<4 x float> %arg)
; CHECK-LABEL: define private <4 x float> @_Z11faceforwardDv4_fS_S_(<4 x float> %N, <4 x float> %I, <4 x float> %Nref)
; CHECK: %0 = call contract float @llvm.zyt.dot.f32.v4f32(<4 x float> %Nref, <4 x float> %I)
; CHECK-LABEL: define private <4 x float> @_Z7reflectDv4_fS_(<4 x float> %I, <4 x float> %N)
; CHECK: %0 = call contract float @llvm.zyt.dot.f32.v4f32(<4 x float> %N, <4 x float> %I)
; CHECK-LABEL: define private <4 x float> @_Z7refractDv4_fS_f(<4 x float> %I, <4 x float> %N, float %eta)
; CHECK: %0 = call contract float @llvm.zyt.dot.f32.v4f32(<4 x float> %N, <4 x float> %I)
; CHECK: %14 = call contract float @llvm.sqrt.f32(float %5)

; ATTR-DAG: declare <4 x float> @llvm.zyt.dFdy.v4f32(<4 x float>) #[[QUADPURE:[0-9]+]]
; ATTR-DAG: declare <4 x float> @"_Z10::VEM:DSYFDv4_f"(<4 x float>) #[[QUAD:[0-9]+]]
; ATTR-DAG: declare <4 x float> @"_Z24VEM::InterPolateAtSampleDv4_fi"(<4 x float>, i32) #[[INTERP:[0-9]+]]
; ATTR-DAG: declare void @"_Z17VEM::TexWrite_I2dP9image_I2dDv2_iDv4_fjj"({{.*}}) #[[STORE:[0-9]+]]
; ATTR-DAG: attributes #[[QUADPURE]] = { convergent
; ATTR-DAG: attributes #[[QUAD]] = { convergent nounwind }
; ATTR-DAG: attributes #[[INTERP]] = { convergent nounwind readnone }
; ATTR-DAG: attributes #[[STORE]] = { nounwind }

; BAD: Internal compiler error: '_Z9imageLoadP8image_IXDv2_i': the image operand is no image type
; BAD-DAG: Internal error: the built-in _Z9imageLoadP8image_IXDv2_i is still without a body
; BAD-DAG: Internal error: the built-in _Z10imageStoreP12image_uI2dMSDv2_ii is still without a body
; BAD-DAG: Internal error: the built-in _Z9imageLoadP12image_uI2dMSDv2_i is still without a body
; BAD-DAG: Internal error: the built-in _Z14imageAtomicAddP12image_uI2dMSDv2_ii is still without a body

%image_I2d = type opaque
%image_uI2dMS = type opaque
%image_IX = type opaque

define void @glsl_main(%image_I2d* %img, %image_uI2dMS* %ms, <2 x i32> %p, i32 %s, <4 x float> %d, <4 x i32> %ud, i32 %u, <4 x float>* %texel, <4 x float> %v, float %x, <2 x float> %off, %image_IX* %bad) {
  %a = call <4 x float> @_Z9imageLoadP9image_I2dDv2_i(%image_I2d* %img, <2 x i32> %p)
  %b = call <4 x float> @_Z25imageLoadCoherentVolatileP9image_I2dDv2_i(%image_I2d* %img, <2 x i32> %p)
  %c = call i32 @_Z15sparseImageLoadP9image_I2dDv2_iPDv4_f(%image_I2d* %img, <2 x i32> %p, <4 x float>* %texel)
  %e = call <4 x i32> @_Z9imageLoadP12image_uI2dMSDv2_ii(%image_uI2dMS* %ms, <2 x i32> %p, i32 %s)
  call void @_Z10imageStoreP9image_I2dDv2_iDv4_f(%image_I2d* %img, <2 x i32> %p, <4 x float> %d)
  call void @_Z22imageStoreSkipOOBCheckP9image_I2dDv2_iDv4_f(%image_I2d* %img, <2 x i32> %p, <4 x float> %d)
  call void @_Z10imageStoreP12image_uI2dMSDv2_iiDv4_j(%image_uI2dMS* %ms, <2 x i32> %p, i32 %s, <4 x i32> %ud)
  %f = call i32 @_Z19imageAtomicCompSwapP12image_uI2dMSDv2_iijj(%image_uI2dMS* %ms, <2 x i32> %p, i32 %s, i32 %u, i32 %u)
  %g = call i32 @_Z14imageAtomicAddP12image_uI2dMSDv2_iij(%image_uI2dMS* %ms, <2 x i32> %p, i32 %s, i32 %u)
  %h = call i32 @_Z30imageAtomicAddCoherentVolatileP12image_uI2dMSDv2_iij(%image_uI2dMS* %ms, <2 x i32> %p, i32 %s, i32 %u)
  %i = call <4 x float> @_Z6fwidthDv4_f(<4 x float> %v)
  %j = call <4 x float> @_Z10fwidthFineDv4_f(<4 x float> %v)
  %k = call float @_Z4dFdxf(float %x)
  %l = call <4 x float> @_Z19interpolateAtSampleDv4_fi(<4 x float> %v, i32 %s)
  %m = call <4 x float> @_Z19interpolateAtOffsetDv4_fDv2_f(<4 x float> %v, <2 x float> %off)
  %n = call <4 x float> @_Z21interpolateAtCentroidDv4_f(<4 x float> %v)
  %o = call <4 x float> @_Z11faceforwardDv4_fS_S_(<4 x float> %v, <4 x float> %v, <4 x float> %v)
  %q = call <4 x float> @_Z7reflectDv4_fS_(<4 x float> %v, <4 x float> %v)
  %r = call <4 x float> @_Z7refractDv4_fS_f(<4 x float> %v, <4 x float> %v, float %x)
;BAD  %bad1 = call <4 x float> @_Z9imageLoadP8image_IXDv2_i(%image_IX* %bad, <2 x i32> %p)
;BAD  call void @_Z10imageStoreP12image_uI2dMSDv2_ii(%image_uI2dMS* %ms, <2 x i32> %p, i32 %s)
;BAD  %bad2 = call <4 x i32> @_Z9imageLoadP12image_uI2dMSDv2_i(%image_uI2dMS* %ms, <2 x i32> %p)
;BAD  %bad3 = call i32 @_Z14imageAtomicAddP12image_uI2dMSDv2_ii(%image_uI2dMS* %ms, <2 x i32> %p, i32 %s)
  ret void
}

declare <4 x float> @_Z9imageLoadP9image_I2dDv2_i(%image_I2d*, <2 x i32>)
declare <4 x float> @_Z25imageLoadCoherentVolatileP9image_I2dDv2_i(%image_I2d*, <2 x i32>)
declare i32 @_Z15sparseImageLoadP9image_I2dDv2_iPDv4_f(%image_I2d*, <2 x i32>, <4 x float>*)
declare <4 x i32> @_Z9imageLoadP12image_uI2dMSDv2_ii(%image_uI2dMS*, <2 x i32>, i32)
declare void @_Z10imageStoreP9image_I2dDv2_iDv4_f(%image_I2d*, <2 x i32>, <4 x float>)
declare void @_Z22imageStoreSkipOOBCheckP9image_I2dDv2_iDv4_f(%image_I2d*, <2 x i32>, <4 x float>)
declare void @_Z10imageStoreP12image_uI2dMSDv2_iiDv4_j(%image_uI2dMS*, <2 x i32>, i32, <4 x i32>)
declare i32 @_Z19imageAtomicCompSwapP12image_uI2dMSDv2_iijj(%image_uI2dMS*, <2 x i32>, i32, i32, i32)
declare i32 @_Z14imageAtomicAddP12image_uI2dMSDv2_iij(%image_uI2dMS*, <2 x i32>, i32, i32)
declare i32 @_Z30imageAtomicAddCoherentVolatileP12image_uI2dMSDv2_iij(%image_uI2dMS*, <2 x i32>, i32, i32)
declare <4 x float> @_Z6fwidthDv4_f(<4 x float>)
declare <4 x float> @_Z10fwidthFineDv4_f(<4 x float>)
declare float @_Z4dFdxf(float)
declare <4 x float> @_Z19interpolateAtSampleDv4_fi(<4 x float>, i32)
declare <4 x float> @_Z19interpolateAtOffsetDv4_fDv2_f(<4 x float>, <2 x float>)
declare <4 x float> @_Z21interpolateAtCentroidDv4_f(<4 x float>)
declare <4 x float> @_Z11faceforwardDv4_fS_S_(<4 x float>, <4 x float>, <4 x float>)
declare <4 x float> @_Z7reflectDv4_fS_(<4 x float>, <4 x float>)
declare <4 x float> @_Z7refractDv4_fS_f(<4 x float>, <4 x float>, float)
;BAD declare <4 x float> @_Z9imageLoadP8image_IXDv2_i(%image_IX*, <2 x i32>)
;BAD declare void @_Z10imageStoreP12image_uI2dMSDv2_ii(%image_uI2dMS*, <2 x i32>, i32)
;BAD declare <4 x i32> @_Z9imageLoadP12image_uI2dMSDv2_i(%image_uI2dMS*, <2 x i32>)
;BAD declare i32 @_Z14imageAtomicAddP12image_uI2dMSDv2_ii(%image_uI2dMS*, <2 x i32>, i32)

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
