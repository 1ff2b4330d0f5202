#version 310 es
// Particle integration step.
#define WORKGROUP 128
#define GRAVITY vec3(0.0, -9.81, 0.0)
#define DAMP(v, k) ((v) * (1.0 - (k)))

layout(local_size_x = WORKGROUP, local_size_y = 1, local_size_z = 1) in;

struct Particle {
    vec4 position; // w: life
    vec4 velocity;
};

layout(std430, binding = 0) buffer Particles {
    Particle particles[];
};

uniform float uDelta;

void main()
{
    uint id = gl_GlobalInvocationID.x;
    if (id >= uint(particles.length()))
        return;
    Particle p = particles[id];
    p.velocity.xyz = DAMP(p.velocity.xyz + GRAVITY * uDelta, 0.01);
    p.position.xyz += p.velocity.xyz * uDelta;
    p.position.w -= uDelta;
    particles[id] = p;
}
