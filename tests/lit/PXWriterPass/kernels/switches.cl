// Switches: dense and sparse cases, fall-through, a default in the middle.
// RUN: %clang_cl -disable-O0-optnone -cl-std=CL2.0 %s | %retarget64 | %writer_outcome -disable-optimisations
// RUN: %clang_cl_O2 -cl-std=CL2.0 %s | %retarget64 | %writer_outcome

kernel void classify(global int *out, int v) {
  int r;
  switch (v) {
  case 0:
    r = 10;
    break;
  case 1:
  case 2:
    r = 20 + v;
    break;
  default:
    r = -1;
    break;
  case 1000:
    r = v * 3;
    break;
  case -7:
    r = 7;
  }
  out[0] = r;
}

kernel void opcode_step(global uint *state, int steps) {
  uint acc = state[0];
  for (int i = 0; i < steps; ++i) {
    switch (acc & 3) {
    case 0:
      acc += 5;
      break;
    case 1:
      acc <<= 1;
      break;
    case 2:
      acc ^= 0x55;
      break;
    default:
      acc >>= 1;
    }
  }
  state[0] = acc;
}
