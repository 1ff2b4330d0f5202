// 8- and 16-bit storage, a shared-memory array of structs, modf and frexp,
// and a helper taking a struct: narrow loads keep their width, modf and
// frexp become their struct-returning calls, and the struct parameter
// passes by value.
// RUN: glslangValidator -V %s -o %t.spv > /dev/null
// RUN: %pxc --vulkan %t.spv | FileCheck %s
// RUN: %pxc --vulkan --print-ir=translation %t.spv | FileCheck %s --check-prefix=IR
#version 450
#extension GL_EXT_shader_16bit_storage : require
#extension GL_EXT_shader_8bit_storage : require
#extension GL_EXT_shader_explicit_arithmetic_types : require
layout(local_size_x = 4) in;
struct Pair { float a; float b; };
layout(std430, set = 0, binding = 0) buffer Small { uint8_t bytes[4]; float16_t halves[4]; } s;
layout(std430, set = 0, binding = 1) buffer Out { vec4 r[4]; Pair p; } o;
shared Pair cache[4];
float sum(Pair p) { return p.a + p.b; }
void main() {
  uint i = gl_LocalInvocationIndex;
  cache[i] = o.p;
  barrier();
  int e; float whole;
  float f = modf(float(s.halves[i]), whole);
  float m = frexp(float(uint(s.bytes[i])), e);
  o.r[i] = vec4(f, whole, m, float(e) + sum(cache[3 - i]));
}

// CHECK: workgroup 4 1 1
// CHECK: insts
// CHECK: ld.g
// CHECK: st.g
// CHECK: ret

// IR: @_I5cacheA4_4Pair = external addrspace(3) global [4 x %Pair]
// IR: define {{.*}}main()
// IR: store float {{.*}}, float addrspace(3)*
// IR: call void @"_Z{{[0-9]+}}VEM::SPVBarrier{{[^"]*}}"
// IR: load half, half addrspace(1)*
// IR: call { float, float } @_Z11modf_structf(
// IR: load i8, i8 addrspace(1)*
// IR: call { float, i32 } @_Z12frexp_structf(
// IR: load %Pair, %Pair addrspace(3)*
// IR: call {{.*}}float @"[[SUM:_Z[0-9]+sum[^"]*]]"(%Pair* %
// IR: store <4 x float> {{.*}} addrspace(1)*
// IR: define private float @"[[SUM]]"(%Pair* byval(%Pair) %p)
