#version 320 es
// Pushes every triangle outwards along its face normal.
#define VERTS 3
#define FACE_NORMAL(a, b, c) normalize(cross((b) - (a), (c) - (a)))

layout(triangles) in;
layout(triangle_strip, max_vertices = VERTS) out;

uniform float uAmount;
in highp vec3 vWorld[];
out highp vec3 gWorld;

void main()
{
    highp vec3 n = FACE_NORMAL(vWorld[0], vWorld[1], vWorld[2]);
    for (int i = 0; i < VERTS; ++i) {
        gWorld = vWorld[i] + n * uAmount;
        gl_Position = gl_in[i].gl_Position + vec4(n * uAmount, 0.0);
        EmitVertex();
    }
    EndPrimitive();
}
