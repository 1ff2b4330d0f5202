#pragma OPENCL EXTENSION cl_khr_fp64 : enable
kernel void axpy(global double *y, global const double *x, double a) {
  int i = get_global_id(0);
  y[i] = a * x[i] + y[i];
}
