// The language of the module and the markers the options ask for.
// RUN: %pxc %s --print-ir=translation | FileCheck %s --check-prefix=DESKTOP
// RUN: sed -e 's/#version 430/#version 310 es/' %s > %t.frag
// RUN: %pxc %t.frag --print-ir=translation | FileCheck %s --check-prefix=ES
// RUN: %pxc %s --print-ir=first-pipeline | FileCheck %s --check-prefix=NO-PRIVATE
// RUN: %pxc %s --options=0x800 --print-ir=first-pipeline | FileCheck %s --check-prefix=PRIVATE
#version 430
void main() {}

// DESKTOP-DAG: !glsl.language = !{![[L:[0-9]+]]}
// DESKTOP-DAG: ![[L]] = !{!"GLSL"}
// ES-DAG: !glsl.language = !{![[L:[0-9]+]]}
// ES-DAG: ![[L]] = !{!"GLSL_ES"}
// NO-PRIVATE-NOT: __vem.init_private_vars
// PRIVATE: !__vem.init_private_vars = !{}
