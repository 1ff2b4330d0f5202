#version 430
// Physically based shading split into small functions, declared before
// use and defined after main, with out and inout parameters.
in vec3 worldNormal;
in vec3 worldPosition;
in vec2 uv;
uniform sampler2D albedoMap;
uniform vec3 cameraPosition;
uniform vec3 lightPositions[4];
uniform vec3 lightColours[4];
uniform float roughness;
uniform float metallic;
out vec4 colour;

const float PI = 3.14159265;

float distributionGGX(vec3 n, vec3 h, float r);
float geometrySmith(vec3 n, vec3 v, vec3 l, float r);
vec3 fresnelSchlick(float cosTheta, vec3 f0);
void accumulate(inout vec3 total, vec3 radiance, vec3 brdf, float nDotL);
bool inFront(vec3 n, vec3 l, out float nDotL);

vec3 shadeLight(int i, vec3 n, vec3 v, vec3 albedo, vec3 f0)
{
    vec3 l = normalize(lightPositions[i] - worldPosition);
    float nDotL;
    if (!inFront(n, l, nDotL))
        return vec3(0.0);
    vec3 h = normalize(v + l);
    float d = length(lightPositions[i] - worldPosition);
    vec3 radiance = lightColours[i] / (d * d);
    float ndf = distributionGGX(n, h, roughness);
    float g = geometrySmith(n, v, l, roughness);
    vec3 f = fresnelSchlick(max(dot(h, v), 0.0), f0);
    vec3 specular = ndf * g * f / (4.0 * max(dot(n, v), 0.0) * nDotL + 0.0001);
    vec3 kd = (vec3(1.0) - f) * (1.0 - metallic);
    vec3 total = vec3(0.0);
    accumulate(total, radiance, kd * albedo / PI + specular, nDotL);
    return total;
}

void main()
{
    vec3 n = normalize(worldNormal);
    vec3 v = normalize(cameraPosition - worldPosition);
    vec3 albedo = texture(albedoMap, uv).rgb;
    vec3 f0 = mix(vec3(0.04), albedo, metallic);
    vec3 lo = vec3(0.0);
    for (int i = 0; i < 4; ++i)
        lo += shadeLight(i, n, v, albedo, f0);
    colour = vec4(lo / (lo + vec3(1.0)), 1.0);
}

float distributionGGX(vec3 n, vec3 h, float r)
{
    float a = r * r;
    float a2 = a * a;
    float nDotH = max(dot(n, h), 0.0);
    float denominator = nDotH * nDotH * (a2 - 1.0) + 1.0;
    return a2 / (PI * denominator * denominator);
}

float geometrySchlick(float nDotV, float r)
{
    float k = (r + 1.0) * (r + 1.0) / 8.0;
    return nDotV / (nDotV * (1.0 - k) + k);
}

float geometrySmith(vec3 n, vec3 v, vec3 l, float r)
{
    return geometrySchlick(max(dot(n, v), 0.0), r) * geometrySchlick(max(dot(n, l), 0.0), r);
}

vec3 fresnelSchlick(float cosTheta, vec3 f0)
{
    return f0 + (1.0 - f0) * pow(1.0 - cosTheta, 5.0);
}

void accumulate(inout vec3 total, vec3 radiance, vec3 brdf, float nDotL)
{
    total += brdf * radiance * nDotL;
}

bool inFront(vec3 n, vec3 l, out float nDotL)
{
    nDotL = dot(n, l);
    return nDotL > 0.0;
}
