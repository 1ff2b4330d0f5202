#version 430
// Bloom threshold and horizontal blur over one row of tiles.
layout(local_size_x = 64, local_size_y = 1) in;

layout(binding = 0) uniform sampler2D u_scene;
layout(binding = 0, rgba16f) uniform writeonly image2D u_bright;
layout(binding = 1, r32ui) uniform uimage2D u_histogram;

uniform float u_threshold;
uniform float u_weights[5];

shared vec3 s_row[64 + 8];

vec3 brightPass(vec3 c)
{
    float luma = dot(c, vec3(0.2126, 0.7152, 0.0722));
    return c * smoothstep(u_threshold, u_threshold + 0.5, luma);
}

void main()
{
    ivec2 size = textureSize(u_scene, 0);
    ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
    uint local = gl_LocalInvocationID.x;
    vec2 uv = (vec2(pixel) + 0.5) / vec2(size);

    s_row[local + 4u] = brightPass(textureLod(u_scene, uv, 0.0).rgb);
    if (local < 4u) {
        ivec2 left = clamp(pixel - ivec2(4, 0), ivec2(0), size - 1);
        ivec2 right = clamp(pixel + ivec2(64, 0), ivec2(0), size - 1);
        s_row[local] = brightPass(texelFetch(u_scene, left, 0).rgb);
        s_row[local + 68u] = brightPass(texelFetch(u_scene, right, 0).rgb);
    }
    memoryBarrierShared();
    barrier();

    vec3 sum = s_row[local + 4u] * u_weights[0];
    for (int i = 1; i < 5; ++i) {
        sum += s_row[local + 4u + uint(i)] * u_weights[i];
        sum += s_row[local + 4u - uint(i)] * u_weights[i];
    }
    if (all(lessThan(pixel, size))) {
        imageStore(u_bright, pixel, vec4(sum, 1.0));
        uint bucket = uint(clamp(log2(max(dot(sum, vec3(0.333)), 1e-4)) + 16.0, 0.0, 31.0));
        imageAtomicAdd(u_histogram, ivec2(int(bucket), 0), 1u);
    }
    groupMemoryBarrier();
}
