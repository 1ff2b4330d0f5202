#version 430
void main() {
  for (;;) {
    break;
  }
  {
    {
    }
  }
  return;
}
