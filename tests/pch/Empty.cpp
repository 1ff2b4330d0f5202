// Carrier of the precompiled LLVM headers; holds no code.
