#version 300 es
// Saved with Windows line endings.
precision mediump float;
#define GREY(c) vec3(dot((c), vec3(0.299, 0.587, 0.114)))

uniform sampler2D uTex;
in vec2 vUv;
out vec4 oColor;

void main()
{
    vec4 c = texture(uTex, vUv);
#if defined(GL_ES) && __VERSION__ == 300
    oColor = vec4(GREY(c.rgb), c.a);
#else
    oColor = c;
#endif
}
