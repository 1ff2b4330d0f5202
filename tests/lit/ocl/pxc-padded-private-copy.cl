// A private copy of a padded structure, changed through a helper and
// written back: once the copy's slot has moved to the rewritten type, the
// eraser may already have removed the old slot, which must not be touched
// again (it crashed the compile). The kernel is written.
// RUN: %pxc %s | FileCheck %s
// CHECK: kernel 0 step_particles
// CHECK: hwProgram compiled
typedef struct {
  float3 position;
  float3 velocity;
  float mass;
  uint flags;
} Particle;

void integrate(Particle *p, float dt) {
  p->velocity *= dt;
  p->position += p->velocity * dt;
  if (p->position.x > 1.0f)
    p->flags |= 1u;
}

kernel void step_particles(global Particle *particles, float dt) {
  uint i = get_global_id(0);
  Particle p = particles[i];
  if (p.flags & 1u)
    return;
  integrate(&p, dt);
  particles[i] = p;
}
