// A particle system and a ray-sphere tracer over structs: nested structs,
// unions, arrays inside structs, typedefs and structs passed by value.

typedef struct {
  float3 position;
  float3 velocity;
  float mass;
  uint flags;
} Particle;

typedef struct {
  float3 center;
  float radius;
  float4 colour;
} Sphere;

typedef struct {
  float3 origin;
  float3 direction;
} Ray;

typedef struct {
  float3 gravity;
  float damping;
  float dt;
  uint count;
  float bounds[6];
} SimParams;

typedef union {
  float f;
  uint u;
} FloatBits;

#define PARTICLE_DEAD 1u

void integrate(Particle *p, const SimParams params) {
  p->velocity += params.gravity * params.dt;
  p->velocity *= params.damping;
  p->position += p->velocity * params.dt;
  for (int axis = 0; axis < 3; ++axis) {
    float lo = params.bounds[axis * 2];
    float hi = params.bounds[axis * 2 + 1];
    float v = axis == 0 ? p->position.x : axis == 1 ? p->position.y : p->position.z;
    if (v < lo || v > hi)
      p->flags |= PARTICLE_DEAD;
  }
}

kernel void step_particles(global Particle *particles, SimParams params) {
  uint i = get_global_id(0);
  if (i >= params.count)
    return;
  Particle p = particles[i];
  if (p.flags & PARTICLE_DEAD)
    return;
  integrate(&p, params);
  particles[i] = p;
}

bool intersect(Ray r, Sphere s, float *t) {
  float3 oc = r.origin - s.center;
  float b = dot(oc, r.direction);
  float c = dot(oc, oc) - s.radius * s.radius;
  float disc = b * b - c;
  if (disc < 0.0f)
    return false;
  *t = -b - sqrt(disc);
  return *t > 0.0f;
}

kernel void trace(global const Sphere *spheres, uint sphereCount, global float4 *image,
                  uint width, uint height, float3 eye) {
  uint x = get_global_id(0), y = get_global_id(1);
  if (x >= width || y >= height)
    return;
  Ray r;
  r.origin = eye;
  r.direction = normalize((float3)((x + 0.5f) / width - 0.5f, (y + 0.5f) / height - 0.5f, 1.0f));
  float nearest = MAXFLOAT;
  float4 colour = (float4)(0.0f, 0.0f, 0.0f, 1.0f);
  for (uint i = 0; i < sphereCount; ++i) {
    float t;
    Sphere s = spheres[i];
    if (intersect(r, s, &t) && t < nearest) {
      nearest = t;
      float3 n = normalize(r.origin + t * r.direction - s.center);
      colour = s.colour * fmax(0.0f, dot(n, (float3)(0.0f, 0.0f, -1.0f)));
    }
  }
  image[y * width + x] = colour;
}

kernel void float_keys(global const float *in, global uint *keys, uint n) {
  uint i = get_global_id(0);
  if (i >= n)
    return;
  FloatBits b;
  b.f = in[i];
  keys[i] = (b.u & 0x80000000u) ? ~b.u : b.u | 0x80000000u;
}

kernel void count_alive(global const Particle *particles, uint n, global uint *alive) {
  uint i = get_global_id(0);
  if (i < n && !(particles[i].flags & PARTICLE_DEAD))
    atomic_inc(alive);
}
