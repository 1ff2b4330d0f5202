#version 400
// Blinn-Phong lighting with a gathered shadow filter.
uniform sampler2DShadow u_shadow;
uniform samplerCube u_environment;
uniform vec3 u_lightDir;
uniform vec3 u_eye;
uniform float u_shininess;

in vec3 v_position;
in vec3 v_normal;
in vec4 v_shadowCoord;
centroid in vec2 v_uv;

layout(location = 0) out vec4 o_color;

float shadowFactor(vec4 coord)
{
    vec3 p = coord.xyz / coord.w;
    vec4 taps = textureGather(u_shadow, p.xy, p.z);
    float sum = dot(taps, vec4(0.25));
    sum += textureOffset(u_shadow, p, ivec2(1, 0));
    sum += textureOffset(u_shadow, p, ivec2(0, 1));
    return sum / 3.0;
}

void main()
{
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing)
        n = -n;
    vec3 l = normalize(-u_lightDir);
    vec3 v = normalize(u_eye - v_position);
    vec3 h = normalize(l + v);
    float diffuse = max(dot(n, l), 0.0);
    float specular = pow(max(dot(n, h), 0.0), u_shininess);
    vec3 ambient = texture(u_environment, reflect(-v, n)).rgb * 0.1;
    float shadow = shadowFactor(v_shadowCoord);
    vec2 grain = fract(interpolateAtOffset(v_uv, vec2(0.25)) * 64.0);
    o_color = vec4(ambient + shadow * (diffuse + specular) * vec3(1.0, 0.95, 0.9)
                   + vec3(grain.x * 0.002), 1.0);
    o_color.rgb = pow(o_color.rgb, vec3(1.0 / 2.2));
}
