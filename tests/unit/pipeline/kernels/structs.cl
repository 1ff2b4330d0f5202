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
