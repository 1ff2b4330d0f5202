kernel void clamp_abs(global int *v, global uint *u, int lo, int hi) {
  int i = get_global_id(0);
  int x = v[i];
  x = x < 0 ? -x : x;
  x = x < lo ? lo : x;
  x = x > hi ? hi : x;
  v[i] = x;
  uint y = u[i];
  u[i] = (y << 5) | (y >> 27);
}

kernel void builtins_math(global float *f) {
  int i = get_global_id(0);
  f[i] = sqrt(fabs(f[i])) + exp(f[i]) + mad(f[i], 2.0f, 1.0f) + native_sin(f[i]);
}
