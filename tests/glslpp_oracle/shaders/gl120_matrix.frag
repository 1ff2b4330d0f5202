#version 120
#define MAT_FROM_ROWS(a, b, c) mat3(a, b, c)
#define IDENTITY MAT_FROM_ROWS(vec3(1.0, 0.0, 0.0), vec3(0.0, 1.0, 0.0), vec3(0.0, 0.0, 1.0))
#define TRANSFORM(m, v) ((m) * (v))

uniform vec3 color;
uniform mat3 colorMatrix; /* sepia,
                             grey scale ... */
invariant gl_FragColor;

void main()
{
    mat3 m = colorMatrix;
#ifndef NO_IDENTITY_FALLBACK
    if (m[0][0] == 0.0)
        m = IDENTITY;
#endif
    gl_FragColor = vec4(TRANSFORM(m, color), 1.0);
    gl_FragColor.a = float[2](0.5, 1.0)[1];
}
