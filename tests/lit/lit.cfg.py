# lit configuration of the IR-level tests: each folder holds the tests of one
# pass, analysis or printer, run through pxopt and checked with FileCheck.
import os
import lit.formats

config.name = "mivo"
config.test_format = lit.formats.ShTest(execute_external=False)
config.suffixes = [".ll", ".cl", ".test"]
config.test_source_root = os.path.dirname(__file__)
# Each build folder keeps the tests' Output/ folders of its own, so that two
# runs from one checkout never share them (and the source tree stays clean).
exec_root = lit_config.params.get("exec_root")
if exec_root:
    config.test_exec_root = exec_root
config.excludes = ["Inputs", "lit.cfg.py", "lit.site.cfg.py", "CMakeLists.txt"]

tools_dir = lit_config.params.get("tools_dir")
llvm_bin = lit_config.params.get("llvm_bin", "/usr/lib/llvm-14/bin")
if not tools_dir:
    lit_config.fatal("run with --param tools_dir=<build>/tools")

config.environment["PATH"] = os.pathsep.join(
    [os.path.join(tools_dir, "pxopt"), llvm_bin, config.environment.get("PATH", os.environ["PATH"])])
config.substitutions.append(("%pxopt", os.path.join(tools_dir, "pxopt", "pxopt")))
config.substitutions.append(("%clang_cl", os.path.join(llvm_bin, "clang") +
                             " -cc1 -triple spir64 -emit-llvm -O0 -finclude-default-header"
                             " -disable-llvm-passes -o -"))
# Retargets a clang module to the zyt64 target with its 64-bit data layout.
config.substitutions.append(("%retarget64", "sed -e 's/^target triple = .*/target triple = \"zyt64\"/'"
                             " -e 's/^target datalayout = .*//'"))
