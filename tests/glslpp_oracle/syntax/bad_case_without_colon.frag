#version 130
void main() {
  int i = 0;
  switch (i) { case 1 break; }
}
