#version 100
// Textured, lit quad for a 2D user interface.
#ifdef GL_ES
precision mediump float;
#endif

#define MAX_LIGHTS 2
#define SATURATE(x) clamp((x), 0.0, 1.0)

attribute vec4 a_position;
attribute vec3 a_normal;
attribute vec2 a_texcoord;

uniform mat4 u_mvp;
uniform mat3 u_normalMatrix;
uniform vec3 u_lightDir[MAX_LIGHTS];

varying vec2 v_uv;
varying float v_shade;

void main()
{
    vec3 n = normalize(u_normalMatrix * a_normal);
    float shade = 0.0;
    for (int i = 0; i < MAX_LIGHTS; ++i)
        shade += SATURATE(dot(n, -u_lightDir[i]));
    v_shade = shade / float(MAX_LIGHTS);
    v_uv = a_texcoord; /* passed straight through */
    gl_Position = u_mvp * a_position;
}
