// Plain arithmetic: matrix multiply, n-body forces, integer hashing,
// Mandelbrot, a numeric integration and a bitonic sort step.

kernel void matmul(global const float *a, global const float *b, global float *c, int n) {
  int row = get_global_id(1);
  int col = get_global_id(0);
  if (row >= n || col >= n)
    return;
  float acc = 0.0f;
  for (int k = 0; k < n; ++k)
    acc = fma(a[row * n + k], b[k * n + col], acc);
  c[row * n + col] = acc;
}

kernel void nbody_forces(global const float4 *pos, global float4 *acc, int count, float soft) {
  int i = get_global_id(0);
  float4 p = pos[i];
  float3 a = (float3)(0.0f);
  for (int j = 0; j < count; ++j) {
    float3 d = pos[j].xyz - p.xyz;
    float inv = rsqrt(dot(d, d) + soft);
    a += d * (pos[j].w * inv * inv * inv);
  }
  acc[i] = (float4)(a, 0.0f);
}

uint hash_u32(uint x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

kernel void random_fill(global uint *out, uint seed) {
  uint i = get_global_id(0);
  out[i] = hash_u32(i ^ hash_u32(seed)) % 1000003u;
}

kernel void mandelbrot(global uchar *out, int width, int height, float x0, float y0,
                       float scale, int maxIter) {
  int px = get_global_id(0), py = get_global_id(1);
  float cr = x0 + px * scale, ci = y0 + py * scale;
  float zr = 0.0f, zi = 0.0f;
  int it = 0;
  while (it < maxIter && zr * zr + zi * zi < 4.0f) {
    float t = zr * zr - zi * zi + cr;
    zi = 2.0f * zr * zi + ci;
    zr = t;
    ++it;
  }
  out[py * width + px] = (uchar)(255 * it / maxIter);
}

kernel void integrate_simpson(global float *result, float a, float b, int steps) {
  int i = get_global_id(0);
  float h = (b - a) / steps;
  float x = a + i * h;
  float f0 = exp(-x * x), f1 = exp(-(x + h / 2) * (x + h / 2)), f2 = exp(-(x + h) * (x + h));
  result[i] = h / 6.0f * (f0 + 4.0f * f1 + f2) + log1p(fabs(sin(x)) * 1e-3f);
}

kernel void bitonic_step(global int *data, uint stage, uint pass) {
  uint i = get_global_id(0);
  uint distance = 1u << (stage - pass);
  uint left = (i / distance) * distance * 2 + i % distance;
  uint right = left + distance;
  bool up = ((i >> stage) & 1) == 0;
  int l = data[left], r = data[right];
  if ((l > r) == up) {
    data[left] = r;
    data[right] = l;
  }
}

kernel void fixed_point(global const int *a, global const int *b, global int *out) {
  int i = get_global_id(0);
  long p = (long)a[i] * b[i];
  out[i] = (int)(p >> 16) + mul_hi(a[i], b[i]) + mad24(a[i], 3, b[i]) + clz(a[i]);
}
