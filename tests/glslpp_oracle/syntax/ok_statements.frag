#version 130
uniform int n;
void main() {
  int s = 0;
  for (int i = 0; i < n; ++i) { if (i == 3) continue; s += i; }
  while (s > 10) s--;
  do { s++; } while (s < 2);
  switch (s) { case 1: s = 2; break; case 2: default: s = 0; }
  if (s > 0) if (s > 1) s = 1; else s = 3;
  gl_FragColor = vec4(s > 1 ? 1.0 : 0.0);
}
