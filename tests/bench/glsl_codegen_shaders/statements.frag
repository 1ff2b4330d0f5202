#version 450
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
