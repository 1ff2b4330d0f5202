# Writes a kernel that reads N local variables, each only read and so a
# local buffer of its own: python3 locals-buffers.py N
import sys

n = int(sys.argv[1])
print('target triple = "zyt64"')
for i in range(n):
    print(f"@l{i} = internal addrspace(3) global i32 undef, align 4")
print(f"define spir_kernel void @buffers{n}(i32 addrspace(1)* %out) {{")
for i in range(n):
    print(f"  %v{i} = load i32, i32 addrspace(3)* @l{i}, align 4")
    print(f"  store i32 %v{i}, i32 addrspace(1)* %out")
print("  ret void")
print("}")
print("!opencl.ocl.version = !{!0}")
print("!0 = !{i32 2, i32 0}")
