#version 100
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif

#define QUALITY 2
#define LERP(a, b, t) ((a) + ((b) - (a)) * (t))
#define SQR(x) ((x) * (x))

uniform sampler2D u_diffuse;
uniform vec3 u_ambient;
varying vec2 v_uv;
varying float v_shade;

float attenuate(float d)
{
#if QUALITY >= 2
    return 1.0 / (1.0 + 0.09 * d + 0.032 * SQR(d));
#elif QUALITY == 1
    return 1.0 / (1.0 + d);
#else
    return 1.0;
#endif
}

void main()
{
    vec4 base = texture2D(u_diffuse, v_uv);
#if defined(GL_ES) && !defined(NO_AMBIENT)
    vec3 color = LERP(u_ambient, base.rgb, v_shade) * attenuate(1.5);
#else
    vec3 color = base.rgb;
#endif
    gl_FragColor = vec4(color, base.a);
}
