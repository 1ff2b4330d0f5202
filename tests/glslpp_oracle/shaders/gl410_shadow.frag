#version 410 core
#if __VERSION__ >= 400
#define GATHER(s, uv, ref) textureGather(s, uv, ref)
#else
#define GATHER(s, uv, ref) vec4(texture(s, vec3(uv, ref)))
#endif

uniform sampler2DShadow shadowMap;
in vec4 lightCoord;
layout(location = 0) out vec4 color;

subroutine vec3 LightModel(vec3 n);
subroutine(LightModel) vec3 lambert(vec3 n) { return vec3(max(n.y, 0.0)); }
subroutine uniform LightModel model;

void main()
{
    vec4 taps = GATHER(shadowMap, lightCoord.xy, lightCoord.z);
    float lit = dot(taps, vec4(0.25));
    color = vec4(model(vec3(0.0, 1.0, 0.0)) * lit, 1.0);
}
