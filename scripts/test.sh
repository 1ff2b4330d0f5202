#!/usr/bin/env bash
# CI's run (.ci/run): installs the dependencies, builds, and runs every test
# under ctest; then, each in a folder of its own beside the main one:
#  - the codec library and its tests with AddressSanitizer and UBSan;
#  - the GLSL front end's tests, its allocation-failure sweep and its fuzz
#    replays with AddressSanitizer and UBSan (scripts/sanitize-glsl-frontend.sh);
#  - the compiler's tests named by ASAN_COMPILER_TESTS with AddressSanitizer
#    and UBSan, in the GLSL front end's folder (built at -O1);
#  - the concurrent-compile test with ThreadSanitizer
#    (scripts/sanitize-threads.sh).
# Prints the build and test time of each stage.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
export JOBS
ASAN_BUILD_DIR=${ASAN_BUILD_DIR:-$BUILD_DIR-codec-asan}
# The GLSL front end's and the compiler's sanitizer builds share a folder.
COMPILER_ASAN_BUILD_DIR=${COMPILER_ASAN_BUILD_DIR:-$BUILD_DIR-asan}
TSAN_BUILD_DIR=${TSAN_BUILD_DIR:-$BUILD_DIR-tsan}
# The compiler's test binaries to run under AddressSanitizer (empty skips
# the stage): every compile entry (OpenCL C, SPIR and SPIR-V, GLSL, the
# Vulkan road, the writer, the shader binary) with its fuzz replays, the
# concurrent compiles, and the pass, target and built-in library tests. The
# built-in libraries' JIT host runs stay out: they test the host's code.
# Measured on 8 cores, clean and without ccache: the build takes about
# 2,600 CPU seconds (the compiler's libraries most of it), the tests about
# 450 (6.5 minutes at -j3 on a loaded machine).
ASAN_COMPILER_TESTS=${ASAN_COMPILER_TESTS-"api_tests ocl_end_to_end_tests
  ocl_compile_fuzz_replay_tests ocl_spirv_build_fuzz_replay_tests glsl_compile_entry_tests
  glsl_end_to_end_tests glsl_codegen_tests glsl_road_fuzz_replay_tests spirv_tests
  spirv_reader_fuzz_replay_tests spirv_mutation_replay_tests pxwriter_tests
  pxwriter_debug_tests pxwriter_execution_tests shaderbinary_compile_tests
  concurrent_compile_tests target_tests passes_tests llvmcompat_tests builtins_core_tests
  builtins_math_tests builtins_general_tests builtins_image_tests"}
bash scripts/install-deps.sh
status=0
times=()
# stage <name> <command...>: runs the command, notes its time, keeps going.
stage() {
  local name=$1 begin end
  shift
  begin=$(date +%s)
  "$@" || status=$?
  end=$(date +%s)
  times+=("$name: $((end - begin)) s")
}

stage "build" bash scripts/build.sh
stage "tests" ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$JOBS"

if [ ! -f "$ASAN_BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$ASAN_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMIVO_SANITIZE=ON -DMIVO_BUILD_COMPILER=OFF >/dev/null
fi
stage "codec sanitizer build" ninja -C "$ASAN_BUILD_DIR" -j"$JOBS"
stage "codec sanitizer tests" env LSAN_OPTIONS=suppressions="$PWD/tests/codec/lsan.supp" \
  ctest --test-dir "$ASAN_BUILD_DIR" --output-on-failure -j"$JOBS"

stage "GLSL front end sanitizer build and tests" \
  bash scripts/sanitize-glsl-frontend.sh "$(realpath -m "$COMPILER_ASAN_BUILD_DIR")"

if [ -n "${ASAN_COMPILER_TESTS// /}" ]; then
  # shellcheck disable=SC2086
  stage "compiler sanitizer build" ninja -C "$COMPILER_ASAN_BUILD_DIR" -j"$JOBS" $ASAN_COMPILER_TESTS
  pattern=$(echo $ASAN_COMPILER_TESTS | sed 's/ /\\.|^/g')
  stage "compiler sanitizer tests" env ASAN_OPTIONS=detect_leaks=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$COMPILER_ASAN_BUILD_DIR" --output-on-failure -j"$JOBS" -R "^$pattern\\."
fi

stage "thread sanitizer build and test" bash scripts/sanitize-threads.sh "$(realpath -m "$TSAN_BUILD_DIR")"

for line in "${times[@]}"; do
  echo "$line"
done
exit $status
