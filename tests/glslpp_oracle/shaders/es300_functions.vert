#version 300 es
// Skinning through helper functions with overloads by parameter type.
in vec4 position;
in vec3 normal;
in uvec4 joints;
in vec4 weights;
uniform mat4 jointMatrices[32];
uniform mat4 viewProjection;
out vec3 shadedNormal;

mat4 skin(uvec4 j, vec4 w)
{
    return w.x * jointMatrices[j.x] + w.y * jointMatrices[j.y] +
           w.z * jointMatrices[j.z] + w.w * jointMatrices[j.w];
}

vec4 transform(mat4 m, vec4 p)
{
    return m * p;
}

vec3 transform(mat4 m, vec3 n)
{
    return normalize(mat3(m) * n);
}

void main()
{
    mat4 s = skin(joints, weights);
    shadedNormal = transform(s, normal);
    gl_Position = viewProjection * transform(s, position);
}
