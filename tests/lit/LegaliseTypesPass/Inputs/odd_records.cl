// Records of three, five, six and twelve bytes copied whole through private
// copies, as colour tables and packed vertex records are: LLVM 14's
// scalar replacement may carry such copies in integers of odd widths.
typedef struct { uchar r, g, b; } RGB;
typedef struct { uchar k; uint v; } __attribute__((packed)) Key5;
typedef struct { ushort x, y, z; } Short3;
typedef struct { uint a, b, c; } Word3;

__kernel void records(__global RGB *rgb, __global Key5 *keys, __global Short3 *pos,
                      __global Word3 *words, int n) {
  int i = get_global_id(0);
  RGB c = rgb[i];
  RGB d = rgb[(i + 1) % n];
  RGB t = c;
  c = d;
  d = t;
  rgb[i] = (c.r > d.r) ? c : d;
  Key5 k = keys[i];
  Key5 l = keys[n - 1 - i];
  keys[i] = k.v > l.v ? k : l;
  Short3 p = pos[i];
  p.x = max(p.x, p.y);
  p.z = abs_diff(p.z, p.x);
  pos[i] = p;
  Word3 w = words[i];
  Word3 tmp[4];
  for (int j = 0; j < 4; ++j)
    tmp[j] = words[(i + j) % n];
  words[i] = tmp[w.a & 3];
}
