; A small OpenCL-style kernel and helper for the cost-model demo.
target triple = "zyt64"

declare <4 x float> @llvm.zyt.burstload.v4f32(float addrspace(1)*, i32, i32)
declare i32 @llvm.zyt.ugetlocalid(i32)
declare i32 @llvm.zyt.ugetgroupid(i32)

define spir_kernel void @scale(float addrspace(1)* %out, float addrspace(1)* %in, i64 %n) {
entry:
  %lid = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %gid = call i32 @llvm.zyt.ugetgroupid(i32 0)
  %idx = zext i32 %lid to i64
  %p = getelementptr float, float addrspace(1)* %in, i64 %idx
  %v = load float, float addrspace(1)* %p
  %w = call <4 x float> @llvm.zyt.burstload.v4f32(float addrspace(1)* %in, i32 4, i32 0)
  %e = extractelement <4 x float> %w, i32 1
  %d = fdiv float %v, %e
  %big = add i64 %n, %idx
  %q = udiv i32 %lid, 3
  %c = fcmp ult float %d, 0.0
  %s = select i1 %c, float 0.0, float %d
  %o = getelementptr float, float addrspace(1)* %out, i64 %big
  store float %s, float addrspace(1)* %o
  ret void
}
