#version 430
in vec3 normal;
in vec2 uv;
uniform sampler2D albedo;
uniform vec3 light;
out vec4 o;

float lambert(vec3 n, vec3 l);
vec3 tonemap(vec3 c);

vec3 shade(vec3 n)
{
    vec3 base = texture(albedo, uv).rgb;
    return tonemap(base * lambert(n, light));
}

void main()
{
    o = vec4(shade(normalize(normal)), 1.0);
}

float lambert(vec3 n, vec3 l)
{
    return max(dot(n, normalize(l)), 0.0);
}

vec3 tonemap(vec3 c)
{
    return c / (c + vec3(1.0));
}
