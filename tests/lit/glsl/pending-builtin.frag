// A built-in whose body the built-in lowering does not generate yet stays a
// declared call after translation; the writer refuses the shader and the
// log names the call.
// RUN: not %pxc %s --print-ir=translation 2>/dev/null | FileCheck %s --check-prefix=IR
// RUN: not %pxc %s --print-ir=translation 2>&1 >/dev/null | FileCheck %s --check-prefix=LOG
#version 430
uniform vec2 u;
layout(location = 0) out vec4 color;
void main() { color = vec4(atan(u.x, u.y)); }

// IR: call {{.*}}float @_Z5atan2ff(float
// IR: declare !GLSL.BuiltinID !{{[0-9]+}} float @_Z5atan2ff(float, float)
// LOG: Unimplemented builtin _Z5atan2ff
