# Writes a kernel with N read-only allocas (each its own private block) that
# reads the last one: python3 alloca-blocks.py N
import sys

n = int(sys.argv[1])
print('target triple = "zyt64"')
print(f"define spir_kernel void @blocks{n}(i32 addrspace(1)* %out) {{")
for i in range(n):
    print(f"  %a{i} = alloca i32, align 4")
print(f"  %v = load i32, i32* %a{n - 1}, align 4")
print("  store i32 %v, i32 addrspace(1)* %out")
print("  ret void")
print("}")
print("!opencl.ocl.version = !{!0}")
print("!0 = !{i32 2, i32 0}")
