; The texture lookups and queries of a GLSL module: each becomes the one
; sampling call of its form, "VEM::Sample." + modifiers + the built-in's own
; name, with its nine operands (sampler; coordinates; offset; level, bias or
; placeholder; two gradients; reference or component; sample; clamp).
; Fragment shaders: implicit levels, biases, hardware projection; other
; stages: explicit level 0 and projective division in IR. A sampler of a
; type the suffix table does not know, or a call short of its form's
; arguments, fails the compile.
; RUN: %pxopt -passes='builtins-writer<fast-math=0>' -print-pending-builtins -S %s 2>&1 | FileCheck %s --check-prefix=FRAG --implicit-check-not=pending
; RUN: %pxopt -passes='builtins-writer<fast-math=0>' -S %s | FileCheck %s --check-prefix=SHAPE
; RUN: sed -e 's/"Fragment"/"Vertex"/' %s | %pxopt -passes='builtins-writer<fast-math=0>' -S | FileCheck %s --check-prefix=VERT
; RUN: sed -e 's/^!glsl.shader_type = .*/!SPV.API.talq = !{}/' %s | %pxopt -passes='builtins-writer<fast-math=0>' -S | FileCheck %s --check-prefix=VULKAN
; RUN: sed -e 's/^!glsl.shader_type = .*/!SPV.API.talq = !{}/' -e 's/^;VKFRAG //' %s | %pxopt -passes='builtins-writer<fast-math=0>' -S | FileCheck %s --check-prefix=VULKANFRAG
; RUN: %pxopt -passes=builtins-writer -S %s -o %t.first
; RUN: %pxopt -passes=builtins-writer -S %s -o %t.second
; RUN: diff %t.first %t.second
; RUN: sed -e 's/^;BAD //' %s | not %pxopt -passes=builtins-writer -S 2>&1 | FileCheck %s --check-prefix=BAD
target triple = "zyt64"
; FRAG: call {{.*}}<4 x float> @"_Z48VEM::Sample.Offset._Z7textureP11sampler_s2dDv2_fP11sampler_s2dDv2_fjfDv2_fDv2_ffjf"(%sampler_s2d* %0, <2 x float> %1, i32 0, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, float 0.000000e+00, i32 0, float -0.000000e+00){{( #[0-9]+)?}}
; FRAG: call {{.*}}<4 x float> @"_Z54VEM::Sample.Offset.Bias._Z7textureP11sampler_s2dDv2_ffP11sampler_s2dDv2_fjfDv2_fDv2_ffjf"(%sampler_s2d* %0, <2 x float> %1, i32 0, float %2, <2 x float> zeroinitializer, <2 x float> zeroinitializer, float 0.000000e+00, i32 0, float -0.000000e+00){{( #[0-9]+)?}}
; FRAG: call {{.*}}<4 x float> @"_Z58VEM::Sample.Offset.Proj._Z11textureProjP11sampler_s2dDv3_fP11sampler_s2dDv3_fjjDv2_fDv2_ffjf"(%sampler_s2d* %0, <3 x float> %1, i32 0, i32 0, <2 x float> zeroinitializer, <2 x float> zeroinitializer, float 0.000000e+00, i32 0, float -0.000000e+00){{( #[0-9]+)?}}
; FRAG: call {{.*}}<4 x float> @"_Z59VEM::Sample.Offset.Bias._Z11textureProjP11sampler_s2dDv3_ffP11sampler_s2dDv2_fjfDv2_fDv2_ffjf"(%sampler_s2d* %0, <2 x float> %13, i32 0, float %2, <2 x float> zeroinitializer, <2 x float> zeroinitializer, float 0.000000e+00, i32 0, float -0.000000e+00){{( #[0-9]+)?}}
; FRAG: call {{.*}}float @"_Z58VEM::Sample.PCF.Offset._Z11textureProjP12sampler_s2dSDv4_fP12sampler_s2dSDv4_fjfDv2_fDv2_ffjf"(%sampler_s2dS* %0, <4 x float> %8, i32 0, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, float 0.000000e+00, i32 0, float -0.000000e+00){{( #[0-9]+)?}}
; FRAG: call {{.*}}float @"_Z59VEM::Sample.PCF.Offset.Comp._Z7textureP12sampler_scASDv4_ffP12sampler_scASDv4_fjfDv2_fDv2_ffjf"(%sampler_scAS* %0, <4 x float> %1, i32 0, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, float %2, i32 0, float -0.000000e+00){{( #[0-9]+)?}}
; FRAG: call {{.*}}<4 x float> @"_Z62VEM::Sample.Gather.Offset._Z13textureGatherP11sampler_s2dDv2_fP11sampler_s2dDv2_fjfDv2_fDv2_fjjf"(%sampler_s2d* %0, <2 x float> %1, i32 0, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, i32 0, i32 0, float -0.000000e+00){{( #[0-9]+)?}}
; FRAG: call {{.*}}<4 x float> @"_Z63VEM::Sample.Gather.Offset._Z13textureGatherP11sampler_s2dDv2_fiP11sampler_s2dDv2_fjfDv2_fDv2_fijf"(%sampler_s2d* %0, <2 x float> %1, i32 0, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, i32 %2, i32 0, float -0.000000e+00){{( #[0-9]+)?}}
; FRAG: call {{.*}}<4 x float> @"_Z68VEM::Sample.PCF.Gather.Offset._Z13textureGatherP12sampler_s2dSDv2_ffP12sampler_s2dSDv2_fjfDv2_fDv2_ffjf"(%sampler_s2dS* %0, <2 x float> %1, i32 0, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, float %2, i32 0, float -0.000000e+00){{( #[0-9]+)?}}
; FRAG: call {{.*}}<4 x float> @"_Z68VEM::Sample.Offset.LOD._Z16textureLodOffsetP11sampler_s2dDv2_fDv2_ifP11sampler_s2dDv2_fDv2_ifDv2_fDv2_ffjf"(%sampler_s2d* %0, <2 x float> %1, <2 x i32> %2, float %3, <2 x float> zeroinitializer, <2 x float> zeroinitializer, float 0.000000e+00, i32 0, float -0.000000e+00){{( #[0-9]+)?}}
; FRAG: call {{.*}}{ <4 x float>, i32 } @"_Z93VEM::Sample.Offset.Grad._Z28sparseTextureGradOffsetClampP11sampler_s2dDv2_fS0_S0_Dv2_ifPDv4_fP11sampler_s2dDv2_fDv2_ifDv2_fDv2_ffjf"(%sampler_s2d* %0, <2 x float> %1, <2 x i32> %4, float 0.000000e+00, <2 x float> %2, <2 x float> %3, float 0.000000e+00, i32 0, float %5){{( #[0-9]+)?}}
; FRAG: call {{.*}}<4 x float> @"_Z61VEM::Sample.LOD.Offset.LOD._Z10texelFetchP11sampler_s2dDv2_iiP11sampler_s2dDv2_ijiDv2_fDv2_ffjf"(%sampler_s2d* %0, <2 x i32> %1, i32 0, i32 %2, <2 x float> zeroinitializer, <2 x float> zeroinitializer, float 0.000000e+00, i32 0, float -0.000000e+00){{( #[0-9]+)?}}
; FRAG: call {{.*}}<4 x float> @"_Z60VEM::Sample.LOD.Offset._Z10texelFetchP13sampler_s2dMSDv2_iiiP13sampler_s2dMSDv2_ijfDv2_fDv2_ffif"(%sampler_s2dMS* %0, <2 x i32> %1, i32 0, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, float 0.000000e+00, i32 %3, float -0.000000e+00){{( #[0-9]+)?}}
; FRAG: call {{.*}}<4 x i16> @"_Z51VEM::Sample.Offset._Z9l:textureP12sampler_is2dDv2_fP12sampler_is2dDv2_fjfDv2_fDv2_ffjf"(%sampler_is2d* %0, <2 x float> %1, i32 0, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, float 0.000000e+00, i32 0, float -0.000000e+00){{( #[0-9]+)?}}
; FRAG: call {{.*}}<4 x float> @"_Z50VEM::Sample.Offset._Z9l:textureP11sampler_s2dDv2_fP11sampler_s2dDv2_fjfDv2_fDv2_ffjf"(%sampler_s2d* %0, <2 x float> %1, i32 0, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, float 0.000000e+00, i32 0, float -0.000000e+00){{( #[0-9]+)?}}, !mediumPrecision
; FRAG: call {{.*}}<4 x float> @"_Z77VEM::Sample.Gather.Offset._Z20textureGatherOffsetsP11sampler_s2dDv2_fA4_Dv2_iP11sampler_s2dDv2_fDv2_ifDv2_fDv2_fjjf"(%sampler_s2d* %0, <2 x float> %1, <2 x i32> %5, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, i32 0, i32 0, float -0.000000e+00){{( #[0-9]+)?}}
; FRAG: call {{.*}}<4 x float> @"_Z77VEM::Sample.Gather.Offset._Z20textureGatherOffsetsP11sampler_s2dDv2_fA4_Dv2_iP11sampler_s2dDv2_fDv2_ifDv2_fDv2_fjjf"(%sampler_s2d* %0, <2 x float> %1, <2 x i32> %12, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, i32 0, i32 0, float -0.000000e+00){{( #[0-9]+)?}}
; FRAG: call {{.*}}<4 x float> @"_Z77VEM::Sample.Gather.Offset._Z20textureGatherOffsetsP11sampler_s2dDv2_fA4_Dv2_iP11sampler_s2dDv2_fDv2_ifDv2_fDv2_fjjf"(%sampler_s2d* %0, <2 x float> %1, <2 x i32> %18, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, i32 0, i32 0, float -0.000000e+00){{( #[0-9]+)?}}
; FRAG: call {{.*}}<4 x float> @"_Z77VEM::Sample.Gather.Offset._Z20textureGatherOffsetsP11sampler_s2dDv2_fA4_Dv2_iP11sampler_s2dDv2_fDv2_ifDv2_fDv2_fjjf"(%sampler_s2d* %0, <2 x float> %1, <2 x i32> %24, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, i32 0, i32 0, float -0.000000e+00){{( #[0-9]+)?}}
; FRAG: call {{.*}}{ <4 x float>, i32 } @"_Z89VEM::Sample.Gather.Offset._Z26sparseTextureGatherOffsetsP11sampler_s2dDv2_fA4_Dv2_iPDv4_fP11sampler_s2dDv2_fDv2_ifDv2_fDv2_fjjf"(%sampler_s2d* %0, <2 x float> %1, <2 x i32> %6, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, i32 0, i32 0, float -0.000000e+00){{( #[0-9]+)?}}
; FRAG: call {{.*}}{ <4 x float>, i32 } @"_Z89VEM::Sample.Gather.Offset._Z26sparseTextureGatherOffsetsP11sampler_s2dDv2_fA4_Dv2_iPDv4_fP11sampler_s2dDv2_fDv2_ifDv2_fDv2_fjjf"(%sampler_s2d* %0, <2 x float> %1, <2 x i32> %17, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, i32 0, i32 0, float -0.000000e+00){{( #[0-9]+)?}}
; FRAG: call {{.*}}{ <4 x float>, i32 } @"_Z89VEM::Sample.Gather.Offset._Z26sparseTextureGatherOffsetsP11sampler_s2dDv2_fA4_Dv2_iPDv4_fP11sampler_s2dDv2_fDv2_ifDv2_fDv2_fjjf"(%sampler_s2d* %0, <2 x float> %1, <2 x i32> %27, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, i32 0, i32 0, float -0.000000e+00){{( #[0-9]+)?}}
; FRAG: call {{.*}}{ <4 x float>, i32 } @"_Z89VEM::Sample.Gather.Offset._Z26sparseTextureGatherOffsetsP11sampler_s2dDv2_fA4_Dv2_iPDv4_fP11sampler_s2dDv2_fDv2_ifDv2_fDv2_fjjf"(%sampler_s2d* %0, <2 x float> %1, <2 x i32> %37, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, i32 0, i32 0, float -0.000000e+00){{( #[0-9]+)?}}
; FRAG: call {{.*}}<2 x i32> @"_Z15VEM::SampleDim.P11sampler_s2di"(%sampler_s2d* %arg0, i32 0){{( #[0-9]+)?}}
; FRAG: call {{.*}}<4 x float> @"_Z63VEM::Sample.LDLOD.Offset._Z15textureQueryLodP11sampler_s2dDv2_fP11sampler_s2dDv2_fjfDv2_fDv2_ffjf"(%sampler_s2d* %0, <2 x float> %1, i32 0, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, float 0.000000e+00, i32 0, float -0.000000e+00){{( #[0-9]+)?}}

; A gather level is not a component: with one, the component takes slot 6;
; without, slot 6 holds the unsigned 0; the level reaches neither.
; FRAG: call {{.*}}<4 x float> @"_Z66VEM::Sample.Gather.Offset._Z16textureGatherLodP11sampler_s2dDv2_ffP11sampler_s2dDv2_fjfDv2_fDv2_fjjf"(%sampler_s2d* %0, <2 x float> %1, i32 0, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, i32 0, i32 0, float -0.000000e+00){{( #[0-9]+)?}}
; FRAG: call {{.*}}<4 x float> @"_Z67VEM::Sample.Gather.Offset._Z16textureGatherLodP11sampler_s2dDv2_fifP11sampler_s2dDv2_fjfDv2_fDv2_fijf"(%sampler_s2d* %0, <2 x float> %1, i32 0, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, i32 %2, i32 0, float -0.000000e+00){{( #[0-9]+)?}}
; VERT: call {{.*}} @"_Z{{[0-9]+}}VEM::Sample.Offset.LOD._Z7textureP11sampler_s2dDv2_fP11sampler_s2dDv2_fjfDv2_fDv2_ffjf"(%sampler_s2d* %0, <2 x float> %1, i32 0, float 0.000000e+00,
; VERT-LABEL: define private <4 x float> @_Z11textureProjP11sampler_s2dDv3_f(
; VERT: %OrgCoords = alloca <3 x float>
; VERT: %ArgProjCoords = alloca <2 x float>
; VERT: fdiv contract float
; VERT: fdiv contract float
; VERT-NOT: fdiv
; VERT: call {{.*}} @"_Z{{[0-9]+}}VEM::Sample.Offset.LOD._Z11textureProjP11sampler_s2dDv3_fP11sampler_s2dDv2_fjfDv2_fDv2_ffjf"(
; VERT-LABEL: define private float @_Z11textureProjP12sampler_s2dSDv4_f(
; VERT: fdiv contract <4 x float>
; VERT: call {{.*}} @"_Z{{[0-9]+}}VEM::Sample.PCF.Offset.LOD._Z11textureProjP12sampler_s2dSDv4_fP12sampler_s2dSDv3_fjfDv2_fDv2_ffjf"(

; The declarations: readonly and nounwind, convergent without an explicit
; level or gradients.
; SHAPE-DAG: declare <4 x float> @"_Z48VEM::Sample.Offset._Z7textureP11sampler_s2dDv2_fP11sampler_s2dDv2_fjfDv2_fDv2_ffjf"({{.*}}) #[[CONV:[0-9]+]]
; SHAPE-DAG: declare <4 x float> @"_Z68VEM::Sample.Offset.LOD._Z16textureLodOffsetP11sampler_s2dDv2_fDv2_ifP11sampler_s2dDv2_fDv2_ifDv2_fDv2_ffjf"({{.*}}) #[[PLAIN:[0-9]+]]
; SHAPE-DAG: attributes #[[CONV]] = { convergent nounwind readonly }
; SHAPE-DAG: attributes #[[PLAIN]] = { nounwind readonly }

; Results: a shadow lookup is a scalar, a shadow gather four components; the
; residency test is code & 1 and not forced inline.
; SHAPE-DAG: define private float @_Z7textureP12sampler_scASDv4_ff(
; SHAPE-DAG: define private <4 x float> @_Z13textureGatherP12sampler_s2dSDv2_ff(
; SHAPE-DAG: define private i1 @_Z20sparseTexelsResidenti(i32 %code) {
; SHAPE-DAG: and i32 %code, 1

; A Vulkan module without an entry point's stage samples at level 0.
; VULKAN: call {{.*}} @"_Z{{[0-9]+}}VEM::Sample.Offset.LOD._Z7textureP11sampler_s2dDv2_fP11sampler_s2dDv2_fjfDv2_fDv2_ffjf"(
; A Vulkan fragment shader (its stage from the entry point's execution
; model) samples at the implicit level, and projects in hardware.
; VULKANFRAG: call {{.*}} @"_Z48VEM::Sample.Offset._Z7textureP11sampler_s2dDv2_fP11sampler_s2dDv2_fjfDv2_fDv2_ffjf"(
; VULKANFRAG: call {{.*}} @"_Z58VEM::Sample.Offset.Proj._Z11textureProjP11sampler_s2dDv3_fP11sampler_s2dDv3_fjjDv2_fDv2_ffjf"(

; BAD: Internal compiler error: '_Z7textureP10sampler_sXDv2_f': the sampler operand is no sampler or image type
; BAD: Internal error: the built-in _Z7textureP10sampler_sXDv2_f is still without a body
; BAD: Internal error: the built-in _Z10textureLodP11sampler_s2dDv2_f is still without a body

%sampler_s2d = type opaque
%sampler_s2dS = type opaque
%sampler_scAS = type opaque
%sampler_is2d = type opaque
%sampler_s2dMS = type opaque
%sampler_sX = type opaque

define void @glsl_main(%sampler_s2d* %s, %sampler_s2dS* %ss, %sampler_scAS* %sca, %sampler_is2d* %is, %sampler_s2dMS* %ms, <2 x float> %p2, <3 x float> %p3, <4 x float> %p4, float %f, <2 x i32> %o, i32 %c, <2 x i32> %ip, <4 x float>* %texel, [4 x <2 x i32>] %offs, %sampler_sX* %bad) {
  %t1 = call <4 x float> @_Z7textureP11sampler_s2dDv2_f(%sampler_s2d* %s, <2 x float> %p2)
  %t2 = call <4 x float> @_Z7textureP11sampler_s2dDv2_ff(%sampler_s2d* %s, <2 x float> %p2, float %f)
  %t3 = call <4 x float> @_Z11textureProjP11sampler_s2dDv3_f(%sampler_s2d* %s, <3 x float> %p3)
  %t4 = call <4 x float> @_Z11textureProjP11sampler_s2dDv3_ff(%sampler_s2d* %s, <3 x float> %p3, float %f)
  %t5 = call float @_Z11textureProjP12sampler_s2dSDv4_f(%sampler_s2dS* %ss, <4 x float> %p4)
  %t6 = call float @_Z7textureP12sampler_scASDv4_ff(%sampler_scAS* %sca, <4 x float> %p4, float %f)
  %t7 = call <4 x float> @_Z13textureGatherP11sampler_s2dDv2_f(%sampler_s2d* %s, <2 x float> %p2)
  %t8 = call <4 x float> @_Z13textureGatherP11sampler_s2dDv2_fi(%sampler_s2d* %s, <2 x float> %p2, i32 %c)
  %t9 = call <4 x float> @_Z13textureGatherP12sampler_s2dSDv2_ff(%sampler_s2dS* %ss, <2 x float> %p2, float %f)
  %t10 = call <4 x float> @_Z16textureLodOffsetP11sampler_s2dDv2_fDv2_if(%sampler_s2d* %s, <2 x float> %p2, <2 x i32> %o, float %f)
  %t11 = call i32 @_Z28sparseTextureGradOffsetClampP11sampler_s2dDv2_fS0_S0_Dv2_ifPDv4_f(%sampler_s2d* %s, <2 x float> %p2, <2 x float> %p2, <2 x float> %p2, <2 x i32> %o, float %f, <4 x float>* %texel)
  %t12 = call <4 x float> @_Z10texelFetchP11sampler_s2dDv2_ii(%sampler_s2d* %s, <2 x i32> %ip, i32 %c)
  %t13 = call <4 x float> @_Z10texelFetchP13sampler_s2dMSDv2_iii(%sampler_s2dMS* %ms, <2 x i32> %ip, i32 0, i32 %c)
  %t14 = call <4 x i32> @"_Z9l:textureP12sampler_is2dDv2_f"(%sampler_is2d* %is, <2 x float> %p2)
  %t15 = call <4 x float> @"_Z9l:textureP11sampler_s2dDv2_f"(%sampler_s2d* %s, <2 x float> %p2)
  %t16 = call <4 x float> @_Z20textureGatherOffsetsP11sampler_s2dDv2_fA4_Dv2_i(%sampler_s2d* %s, <2 x float> %p2, [4 x <2 x i32>] %offs)
  %t17 = call i32 @_Z26sparseTextureGatherOffsetsP11sampler_s2dDv2_fA4_Dv2_iPDv4_f(%sampler_s2d* %s, <2 x float> %p2, [4 x <2 x i32>] %offs, <4 x float>* %texel)
  %t18 = call <2 x i32> @_Z11textureSizeP11sampler_s2d(%sampler_s2d* %s)
  %t19 = call <2 x float> @_Z15textureQueryLodP11sampler_s2dDv2_f(%sampler_s2d* %s, <2 x float> %p2)
  %t20 = call i1 @_Z20sparseTexelsResidenti(i32 %c)
  %t23 = call <4 x float> @_Z16textureGatherLodP11sampler_s2dDv2_ff(%sampler_s2d* %s, <2 x float> %p2, float %f)
  %t24 = call <4 x float> @_Z16textureGatherLodP11sampler_s2dDv2_fif(%sampler_s2d* %s, <2 x float> %p2, i32 %c, float %f)
;BAD  %t21 = call <4 x float> @_Z7textureP10sampler_sXDv2_f(%sampler_sX* %bad, <2 x float> %p2)
;BAD  %t22 = call <4 x float> @_Z10textureLodP11sampler_s2dDv2_f(%sampler_s2d* %s, <2 x float> %p2)
  ret void
}

declare <4 x float> @_Z7textureP11sampler_s2dDv2_f(%sampler_s2d*, <2 x float>)
declare <4 x float> @_Z7textureP11sampler_s2dDv2_ff(%sampler_s2d*, <2 x float>, float)
declare <4 x float> @_Z11textureProjP11sampler_s2dDv3_f(%sampler_s2d*, <3 x float>)
declare <4 x float> @_Z11textureProjP11sampler_s2dDv3_ff(%sampler_s2d*, <3 x float>, float)
declare float @_Z11textureProjP12sampler_s2dSDv4_f(%sampler_s2dS*, <4 x float>)
declare float @_Z7textureP12sampler_scASDv4_ff(%sampler_scAS*, <4 x float>, float)
declare <4 x float> @_Z13textureGatherP11sampler_s2dDv2_f(%sampler_s2d*, <2 x float>)
declare <4 x float> @_Z13textureGatherP11sampler_s2dDv2_fi(%sampler_s2d*, <2 x float>, i32)
declare <4 x float> @_Z13textureGatherP12sampler_s2dSDv2_ff(%sampler_s2dS*, <2 x float>, float)
declare <4 x float> @_Z16textureLodOffsetP11sampler_s2dDv2_fDv2_if(%sampler_s2d*, <2 x float>, <2 x i32>, float)
declare i32 @_Z28sparseTextureGradOffsetClampP11sampler_s2dDv2_fS0_S0_Dv2_ifPDv4_f(%sampler_s2d*, <2 x float>, <2 x float>, <2 x float>, <2 x i32>, float, <4 x float>*)
declare <4 x float> @_Z10texelFetchP11sampler_s2dDv2_ii(%sampler_s2d*, <2 x i32>, i32)
declare <4 x float> @_Z10texelFetchP13sampler_s2dMSDv2_iii(%sampler_s2dMS*, <2 x i32>, i32, i32)
declare <4 x i32> @"_Z9l:textureP12sampler_is2dDv2_f"(%sampler_is2d*, <2 x float>)
declare <4 x float> @"_Z9l:textureP11sampler_s2dDv2_f"(%sampler_s2d*, <2 x float>)
declare <4 x float> @_Z20textureGatherOffsetsP11sampler_s2dDv2_fA4_Dv2_i(%sampler_s2d*, <2 x float>, [4 x <2 x i32>])
declare i32 @_Z26sparseTextureGatherOffsetsP11sampler_s2dDv2_fA4_Dv2_iPDv4_f(%sampler_s2d*, <2 x float>, [4 x <2 x i32>], <4 x float>*)
declare <2 x i32> @_Z11textureSizeP11sampler_s2d(%sampler_s2d*)
declare <2 x float> @_Z15textureQueryLodP11sampler_s2dDv2_f(%sampler_s2d*, <2 x float>)
declare i1 @_Z20sparseTexelsResidenti(i32)
declare <4 x float> @_Z16textureGatherLodP11sampler_s2dDv2_ff(%sampler_s2d*, <2 x float>, float)
declare <4 x float> @_Z16textureGatherLodP11sampler_s2dDv2_fif(%sampler_s2d*, <2 x float>, i32, float)
;BAD declare <4 x float> @_Z7textureP10sampler_sXDv2_f(%sampler_sX*, <2 x float>)
;BAD declare <4 x float> @_Z10textureLodP11sampler_s2dDv2_f(%sampler_s2d*, <2 x float>)

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
;VKFRAG define void @vk_entry() {
;VKFRAG   ret void
;VKFRAG }
;VKFRAG !SPV.EntryPoints = !{!8}
;VKFRAG !8 = !{void ()* @vk_entry, !9}
;VKFRAG !9 = !{!"ExeModel", !"Fragment"}
