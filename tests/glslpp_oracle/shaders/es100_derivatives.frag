#version 100
#extension GL_OES_standard_derivatives : enable
precision mediump float;

// Anti-aliased signed-distance-field text.
uniform sampler2D u_sdf;
uniform vec4 u_color;
varying vec2 v_uv;

#ifdef GL_OES_standard_derivatives
#define AA_WIDTH(d) (length(vec2(dFdx(d), dFdy(d))) * 0.70710678)
#else
#define AA_WIDTH(d) 0.05
#endif

void main()
{
    float dist = texture2D(u_sdf, v_uv).a;
    float w = AA_WIDTH(dist);
    float alpha = smoothstep(0.5 - w, 0.5 + w, dist);
    gl_FragColor = vec4(u_color.rgb, u_color.a * alpha);
}
