#version 330
#define ATTRIB(n) layout(location = n) in
#define ROW(i) vec4(instanceMatrix[i])

ATTRIB(0) vec3 position;
ATTRIB(1) vec3 normal;
ATTRIB(2) mat4 instanceMatrix;

uniform mat4 viewProj;
out vec3 vNormal;

void main()
{
    mat4 m = mat4(ROW(0), ROW(1), ROW(2), ROW(3));
    vNormal = mat3(m) * normal;
    gl_Position = viewProj * m * vec4(position, 1.0);
}
