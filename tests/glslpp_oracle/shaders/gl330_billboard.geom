#version 330
// Expands each point into a camera-facing quad.
layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

uniform mat4 u_projection;
uniform float u_size;

in VertexData {
    vec4 color;
    float life;
} v_in[];

out vec2 g_uv;
out vec4 g_color;

void emitCorner(vec4 center, vec2 corner)
{
    g_uv = corner * 0.5 + 0.5;
    g_color = v_in[0].color * vec4(1.0, 1.0, 1.0, clamp(v_in[0].life, 0.0, 1.0));
    gl_Position = u_projection * (center + vec4(corner * u_size, 0.0, 0.0));
    gl_PrimitiveID = gl_PrimitiveIDIn;
    EmitVertex();
}

void main()
{
    if (v_in[0].life <= 0.0)
        return;
    vec4 center = gl_in[0].gl_Position;
    emitCorner(center, vec2(-1.0, -1.0));
    emitCorner(center, vec2(1.0, -1.0));
    emitCorner(center, vec2(-1.0, 1.0));
    emitCorner(center, vec2(1.0, 1.0));
    EndPrimitive();
}
