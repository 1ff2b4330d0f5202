"""Compares the argument table of every record in a listing with clang's
kernel-argument metadata of the same kernel.

usage: check_kernel_args.py module.ll listing.txt

Per argument: the address space, the access qualifier (read_only 4512,
write_only 4513, read_write 4514, else 4515), the type and argument names,
the type qualifiers of pointers (const 1, restrict 2, volatile 4, pipe 8),
the kind from the type name, and the size of scalars and vector elements.
Prints every difference and exits 1 when there is one."""
import re
import sys

ACCESS = {"read_only": 4512, "write_only": 4513, "read_write": 4514}
QUALIFIERS = {"const": 1, "restrict": 2, "volatile": 4, "pipe": 8}
KINDS = {"image1d_t": 0, "image1d_buffer_t": 1, "image1d_array_t": 2, "image2d_t": 3,
         "image2d_array_t": 4, "image3d_t": 5, "sampler_t": 6, "queue_t": 8}
SCALARS = {"char": 1, "uchar": 1, "short": 2, "ushort": 2, "int": 4, "uint": 4, "float": 4,
           "long": 8, "ulong": 8, "double": 8}


def metadata(module):
    """kernel name -> {metadata name -> list of entries}."""
    nodes = {}
    for m in re.finditer(r"^!(\d+) = !\{(.*)\}$", module, re.M):
        nodes[m.group(1)] = [e.strip() for e in re.findall(r'!"[^"]*"|i32 \d+', m.group(2))]
    kernels = {}
    for m in re.finditer(r"^define .*? @(\w+)\(.*\)[^{]*?((?:!kernel_arg_\w+ !\d+ ?)+)", module, re.M):
        entries = {}
        for name, node in re.findall(r"!(kernel_arg_\w+) !(\d+)", m.group(2)):
            entries[name] = [e[2:-1] if e.startswith('!"') else int(e.split()[1])
                             for e in nodes[node]]
        kernels[m.group(1)] = entries
    return kernels


def records(listing):
    """kernel name -> list of argument rows (dicts)."""
    result = {}
    current = None
    for line in listing.splitlines():
        m = re.match(r'record \d+ kernel "(\w+)"', line)
        if m:
            current = result.setdefault(m.group(1), [])
            continue
        m = re.match(r"    \d+ reg (.*)$", line)
        if m and current is not None:
            fields = re.findall(r'(\w+) ("[^"]*"|\S+)', "reg " + m.group(1))
            current.append({k: v.strip('"') for k, v in fields})
    return result


def main():
    module = open(sys.argv[1]).read()
    listing = open(sys.argv[2]).read()
    expected = metadata(module)
    written = records(listing)
    problems = []
    if not expected:
        problems.append("no kernel-argument metadata in %s" % sys.argv[1])
    for kernel, md in sorted(expected.items()):
        rows = written.get(kernel)
        if rows is None:
            problems.append("%s: no record" % kernel)
            continue
        if len(rows) != len(md["kernel_arg_name"]):
            problems.append("%s: %d argument rows for %d arguments"
                            % (kernel, len(rows), len(md["kernel_arg_name"])))
            continue
        for i, row in enumerate(rows):
            where = "%s argument %d" % (kernel, i)
            type_name = md["kernel_arg_type"][i]
            want = {
                "address": str(md["kernel_arg_addr_space"][i]),
                "access": str(ACCESS.get(md["kernel_arg_access_qual"][i], 4515)),
                "type": type_name,
                "name": md["kernel_arg_name"][i],
            }
            words = md["kernel_arg_type_qual"][i].split()
            pointer = row["pointer"] == "1" and row["byval"] == "0"
            want["qualifiers"] = hex(sum(QUALIFIERS.get(w, 0) for w in words) if pointer else 0)
            base = type_name.rstrip("*")
            if type_name in KINDS:
                want["kind"] = str(KINDS[type_name])
            else:
                want["kind"] = "9"
            vector = re.match(r"([a-z]+?)(\d+)$", base)
            if not type_name.endswith("*") and vector and vector.group(1) in SCALARS:
                want["size"] = str(SCALARS[vector.group(1)])
            elif not type_name.endswith("*") and base in SCALARS:
                want["size"] = str(SCALARS[base])
            for key, value in want.items():
                if row.get(key) != value:
                    problems.append("%s: %s is %s, clang says %s" % (where, key, row.get(key), value))
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)


main()
