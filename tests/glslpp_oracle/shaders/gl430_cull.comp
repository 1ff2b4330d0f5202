#version 430 core
// Frustum culling of instance bounding spheres.
#define GROUP_SIZE 64
#define PLANES 6
#define OUTSIDE(plane, s) (dot((plane).xyz, (s).xyz) + (plane).w < -(s).w)

layout(local_size_x = GROUP_SIZE) in;

layout(std430, binding = 0) readonly buffer Spheres { vec4 spheres[]; };
layout(std430, binding = 1) writeonly buffer Visible { uint visible[]; };
layout(binding = 2, offset = 0) uniform atomic_uint visibleCount;
uniform vec4 frustum[PLANES];

shared uint groupVisible;

void main()
{
    if (gl_LocalInvocationIndex == 0u)
        groupVisible = 0u;
    barrier();
    uint id = gl_GlobalInvocationID.x;
    vec4 s = spheres[id];
    bool inside = true;
    for (int p = 0; p < PLANES; ++p)
        inside = inside && !OUTSIDE(frustum[p], s);
    if (inside) {
        visible[atomicCounterIncrement(visibleCount)] = id;
        atomicAdd(groupVisible, 1u);
    }
}
