// The kernel survives the OpenCL pipeline, optimised and not, verifier-clean and
// without operations new in LLVM 14.
// RUN: %opencl_kernel_pipeline | FileCheck %s --implicit-check-not=%llvm14_operations
// RUN: %opencl_kernel_pipeline -disable-optimisations | FileCheck %s --implicit-check-not=%llvm14_operations
// CHECK-LABEL: define {{.*}}spir_kernel void @step(

typedef struct {
  float3 position;
  float mass;
  int id;
  char flags;
} Particle;

typedef struct {
  Particle p[2];
  float weight;
} Pair;

Pair make_pair(Particle a, Particle b) {
  Pair r;
  r.p[0] = a;
  r.p[1] = b;
  r.weight = a.mass + b.mass;
  return r;
}

kernel void step(global Particle *ps, float dt, global Pair *pairs) {
  int i = get_global_id(0);
  Particle q = ps[i];
  q.position += (float3)(dt, dt * 2.0f, q.mass);
  q.flags |= 1;
  ps[i] = q;
  pairs[i] = make_pair(q, ps[i + 1]);
}
