#version 430
layout(early_fragment_tests) in;
void main() { }
