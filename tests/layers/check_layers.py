#!/usr/bin/env python3
"""Checks that the compiler's sources include only downward.

Every file under compiler/ belongs to one layer (the table below, longest
path prefix first). A quoted #include must resolve to a file of the same
layer or of a layer below it; the GLSL front end must include no LLVM or
clang header at all. Prints one line per violation, "file:line: message",
and exits 1 when there is any.

    check_layers.py [ROOT]       ROOT defaults to the repository
"""
import os
import re
import sys

# (layer, path prefixes relative to ROOT, layers it may include directly).
# A layer may also include whatever those layers may include.
LAYERS = [
    ("public", ["compiler/include/", "platform/include/"], []),
    ("llvmcompat", ["compiler/llvmcompat/"], ["public"]),
    ("builtin-names", [
        "compiler/builtins/core/BuiltinDeclaration.",
        "compiler/builtins/core/BuiltinNameMangling.",
        "compiler/builtins/core/BuiltinSignature.",
        "compiler/builtins/core/BuiltinVariable",
        "compiler/builtins/core/StageBuiltinInputs.def",
        "compiler/builtins/core/TextureSuffixMap.",
        "compiler/builtins/core/TextureSuffixes.def",
    ], ["llvmcompat"]),
    ("target", [
        "compiler/target/ZYT",
        "compiler/target/Utils/",
        "compiler/target/Analysis/",
    ], ["builtin-names"]),
    # What the GLSL front end and the IR generation both read.
    ("glsl-common", ["compiler/glsl/BuiltInNumbers."], ["public"]),
    # The GLSL front end, floor by floor. The parser's actions are the seam
    # where parsing calls the checks: they sit above sema, while the tree
    # and the parse context they build sit below it.
    ("glsl-support", ["compiler/glsl/frontend/support/"], ["glsl-common"]),
    ("glsl-lex", ["compiler/glsl/frontend/lex/"], ["glsl-support"]),
    ("glsl-preprocessor", ["compiler/glsl/frontend/preprocessor/"], ["glsl-lex"]),
    ("glsl-parse", ["compiler/glsl/frontend/parse/"], ["glsl-preprocessor"]),
    ("glsl-sema", ["compiler/glsl/frontend/sema/"], ["glsl-parse"]),
    ("glsl-actions", ["compiler/glsl/frontend/parse/ParserActions.cpp"], ["glsl-sema"]),
    ("glsl-builtins", ["compiler/glsl/frontend/builtins/"], ["glsl-sema"]),
    ("glsl-driver", ["compiler/glsl/frontend/driver/"], ["glsl-actions", "glsl-builtins"]),
    # The front end as a whole, as the api sees it.
    ("glsl-frontend", ["compiler/glsl/frontend/"], ["glsl-driver"]),
    # The shader-binary cache: compiled programs and their intermediates as
    # bytes, over the front end's records.
    ("shaderbinary", ["compiler/shaderbinary/"], ["glsl-frontend"]),
    ("transforms", ["compiler/target/Transforms/", "compiler/passes/"], ["target"]),
    # The built-in handlers and bodies; the names are builtin-names'.
    ("builtins", ["compiler/builtins/"], ["transforms"]),
    ("writer", ["compiler/pxwriter/"], ["builtins"]),
    # The SPIR-V road, beside the built-ins and the writer.
    ("spirv", ["compiler/spirv/"], ["transforms"]),
    ("pipelines", ["compiler/target/Pipeline/"], ["writer", "spirv"]),
    # The GLSL IR generation: the checked program tree becomes a module that
    # runs through the pipelines.
    ("glsl-codegen", ["compiler/glsl/codegen/"], ["pipelines", "glsl-frontend", "glsl-common"]),
    ("api", ["compiler/api/"], ["pipelines", "glsl-frontend", "glsl-codegen", "shaderbinary"]),
    # The precompiled header holds LLVM's headers only.
    ("pch", ["compiler/pch/"], []),
]

# Directories searched for quoted includes, after the including file's own.
SEARCH_PATH = ["compiler", "compiler/include", "platform/include"]
SOURCE_SUFFIXES = (".h", ".cpp", ".def", ".inc")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
FOREIGN_HEADERS = ("llvm/", "llvm-c/", "clang/", "clang-c/", "LLVMSPIRVLib")
# The GLSL front end, what it shares and the shader-binary cache link no
# LLVM; the IR generation does.
NO_LLVM_LAYERS = {"public", "shaderbinary"} | {name for name, _, _ in LAYERS
                                              if name.startswith("glsl-") and name != "glsl-codegen"}


def reachable(layer, table):
    seen, todo = set(), [layer]
    while todo:
        name = todo.pop()
        if name in seen:
            continue
        seen.add(name)
        todo.extend(table[name])
    return seen


def layer_of(rel_path):
    best, best_len = None, -1
    for name, prefixes, _ in LAYERS:
        for prefix in prefixes:
            if rel_path.startswith(prefix) and len(prefix) > best_len:
                best, best_len = name, len(prefix)
    return best


def resolve(root, including_dir, target):
    for base in [including_dir] + SEARCH_PATH:
        candidate = os.path.normpath(os.path.join(base, target))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def check(root):
    table = {name: deps for name, _, deps in LAYERS}
    allowed = {name: reachable(name, table) for name in table}
    problems = []
    for directory, _, files in sorted(os.walk(os.path.join(root, "compiler"))):
        for file_name in sorted(files):
            if not file_name.endswith(SOURCE_SUFFIXES):
                continue
            rel = os.path.relpath(os.path.join(directory, file_name), root)
            layer = layer_of(rel)
            if layer is None:
                problems.append(f"{rel}:1: file belongs to no layer; add it to {__file__}")
                continue
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                lines = f.readlines()
            for number, line in enumerate(lines, 1):
                match = INCLUDE_RE.match(line)
                if not match:
                    continue
                bracket, target = match.groups()
                if target.startswith(FOREIGN_HEADERS):
                    if layer in NO_LLVM_LAYERS:
                        problems.append(f"{rel}:{number}: {layer} includes LLVM or clang header "
                                        f"'{target}'")
                    continue
                if bracket == "<":
                    continue
                resolved = resolve(root, os.path.dirname(rel), target)
                if resolved is None:
                    continue  # a generated or system header
                target_layer = layer_of(resolved)
                if target_layer is None or target_layer in allowed[layer]:
                    continue
                problems.append(f"{rel}:{number}: {layer} includes '{target}' of layer "
                                f"{target_layer}, which is not below it")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../..")
    problems = check(os.path.abspath(root))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
