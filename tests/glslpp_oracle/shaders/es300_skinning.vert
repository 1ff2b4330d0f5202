#version 300 es
// Four-bone linear blend skinning.
#define BONES 64
#define BLEND(m, w, i) (m[int(i.x)] * w.x + \
                        m[int(i.y)] * w.y + \
                        m[int(i.z)] * w.z + \
                        m[int(i.w)] * w.w)

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec4 inWeights;
layout(location = 3) in vec4 inJoints;

uniform mat4 uBones[BONES];
uniform mat4 uViewProj;

out vec3 vNormal;

void main()
{
    mat4 skin = BLEND(uBones, inWeights, inJoints);
    vNormal = mat3(skin) * inNormal;
    gl_Position = uViewProj * skin * vec4(inPosition, 1.0);
}
