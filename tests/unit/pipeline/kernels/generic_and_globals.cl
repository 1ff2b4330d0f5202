global int counter = 0;
constant float weights[4] = {0.1f, 0.2f, 0.3f, 0.4f};

void bump(int *p) { *p += 1; }

kernel void use_generic(global int *g, local int *l) {
  int priv = g[0];
  bump(&priv);
  bump(g);
  bump(l);
  bump(&counter);
  g[1] = priv + (int)(weights[get_global_id(0) & 3] * 10.0f);
}

kernel void control(global int *out, int sel) {
  switch (sel) {
  case 0: out[0] = 10; break;
  case 1: out[0] = 20; break;
  case 2: out[1] = 30; break;
  default: out[2] = sel;
  }
}
