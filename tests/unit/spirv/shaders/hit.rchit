#version 460
#extension GL_EXT_ray_tracing : require
layout(location = 0) rayPayloadInEXT vec3 payload;
hitAttributeEXT vec2 barycentrics;

void main() {
  payload = vec3(1.0 - barycentrics.x - barycentrics.y, barycentrics) * gl_HitTEXT;
}
