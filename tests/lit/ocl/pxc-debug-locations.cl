// Where variables live, as their debug records say: registers (form 3), a
// local variable's memory address (form 4), a private array held in
// indexed registers, with the private memory it stands for (form 5).
// RUN: %pxc --debug-info %s | FileCheck %s

// CHECK-LABEL: kernel "loc"
// CHECK-DAG:   tag 0x34 0x3="buf" {{.*}}0x2=location4 0x49->
// CHECK-DAG:   tag 0x5 0x3="i" {{.*}}0x2=location3 0x49->
// CHECK-LABEL: kernel "priv"
// CHECK-DAG:   tag 0x34 0x3="arr" {{.*}}0x2=location5 0x49->
// CHECK-DAG:   tag 0x5 0x3="j" {{.*}}0x2=location3 0x49->

kernel void priv(global int *out, int i, int j) {
  int arr[8];
  for (int k = 0; k < 8; ++k)
    arr[k] = k * i;
  out[0] = arr[j & 7];
}

kernel void loc(global int *out, local int *tmp, int i) {
  local int buf[16];
  buf[i & 15] = i;
  tmp[i] = buf[(i + 1) & 15];
  out[i] = tmp[i];
}
