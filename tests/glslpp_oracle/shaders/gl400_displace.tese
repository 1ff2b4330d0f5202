#version 400
// Displaces a triangle patch along its normal from a height map.
layout(triangles, fractional_odd_spacing, ccw) in;

uniform sampler2D u_height;
uniform mat4 u_viewProjection;
uniform float u_scale;

in vec3 c_normal[];
in vec2 c_uv[];
patch in float c_detail;

out vec3 e_normal;
out vec2 e_uv;

vec3 interpolate3(vec3 a, vec3 b, vec3 c)
{
    return gl_TessCoord.x * a + gl_TessCoord.y * b + gl_TessCoord.z * c;
}

void main()
{
    vec3 position = interpolate3(gl_in[0].gl_Position.xyz, gl_in[1].gl_Position.xyz,
                                 gl_in[2].gl_Position.xyz);
    e_normal = normalize(interpolate3(c_normal[0], c_normal[1], c_normal[2]));
    e_uv = gl_TessCoord.x * c_uv[0] + gl_TessCoord.y * c_uv[1] + gl_TessCoord.z * c_uv[2];
    float lod = max(0.0, 4.0 - log2(c_detail));
    float height = textureLod(u_height, e_uv, lod).r;
    position += e_normal * height * u_scale;
    gl_Position = u_viewProjection * vec4(position, 1.0);
}
