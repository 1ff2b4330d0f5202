#version 110
// Fixed-function style transform with per-vertex fog.
#define FOG_LINEAR 0
#define FOG_EXP 1
#define FOG_MODE FOG_EXP

varying float fogFactor;

float fog(float z)
{
#if FOG_MODE == FOG_LINEAR
    return clamp((gl_Fog.end - z) * gl_Fog.scale, 0.0, 1.0);
#elif FOG_MODE == FOG_EXP
    return clamp(exp(-gl_Fog.density * z), 0.0, 1.0);
#else
#error unknown fog mode
#endif
}

void main()
{
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    fogFactor = fog(abs(eye.z));
    gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
    gl_FrontColor = gl_Color;
    gl_Position = ftransform();
}
