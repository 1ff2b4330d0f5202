#!/usr/bin/env python3
"""Probes every built-in against `glslangValidator`.

For each configuration (stage, version, API, enabled extensions) the dump
tool lists the built-in variables and function overloads the front end
declares. Every variable and overload declared in any configuration of the
same stage and API becomes a probe: a statement that reads the variable or
calls the overload with arguments of its parameter types. The probes a
configuration declares are compiled together, one shader per built-in name,
split again for a tool that refuses it until each refusal has its probe;
every other probe is a shader of its own, so that glslangValidator, which
ends a compile at its first error, judges each. Both tools compile
many such files per process, with the same limits. Both must accept the
same probes: a built-in present where it should be, absent elsewhere.

The differences that must remain are listed in KNOWN_DIFFERENCES with
their reason. Exit status: 0 agreement, 1 a difference, 77 glslangValidator
is not installed.
"""

import argparse
import concurrent.futures
import fnmatch
import functools
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading

SKIP = 77
STAGE_SUFFIX = ["vert", "frag", "comp", "geom", "tesc", "tese"]

# Extensions enabled in the second run of each configuration, per API:
# those the built-in guards name and the API offers (the subgroup
# extensions are offered in GLSL ES only).
ES_EXTENSIONS = [
    "GL_OES_standard_derivatives", "GL_EXT_shader_texture_lod", "GL_EXT_shadow_samplers",
    "GL_OES_texture_3D", "GL_OES_EGL_image_external", "GL_OES_EGL_image_external_essl3",
    "GL_EXT_YUV_target", "GL_EXT_gpu_shader5", "GL_OES_gpu_shader5",
    "GL_EXT_texture_cube_map_array", "GL_OES_texture_cube_map_array",
    "GL_EXT_texture_buffer", "GL_OES_texture_buffer", "GL_OES_shader_image_atomic",
    "GL_OES_sample_variables", "GL_OES_shader_multisample_interpolation",
    "GL_EXT_geometry_shader", "GL_OES_geometry_shader", "GL_EXT_tessellation_shader",
    "GL_OES_tessellation_shader", "GL_EXT_shader_io_blocks", "GL_OES_shader_io_blocks",
    "GL_EXT_primitive_bounding_box", "GL_EXT_shader_integer_mix", "GL_EXT_texture_shadow_lod",
    "GL_EXT_shader_group_vote", "GL_OVR_multiview", "GL_EXT_fragment_shading_rate",
    "GL_KHR_shader_subgroup_basic", "GL_KHR_shader_subgroup_vote",
    "GL_KHR_shader_subgroup_arithmetic", "GL_KHR_shader_subgroup_ballot",
    "GL_KHR_shader_subgroup_shuffle", "GL_KHR_shader_subgroup_shuffle_relative",
    "GL_KHR_shader_subgroup_clustered", "GL_KHR_shader_subgroup_quad",
    "GL_VEM_shader_gamma", "GL_VEM_tile_region_protection",
]
DESKTOP_EXTENSIONS = [
    "GL_ARB_gpu_shader5", "GL_ARB_gpu_shader_fp64", "GL_ARB_shader_bit_encoding",
    "GL_ARB_texture_gather", "GL_ARB_texture_query_lod", "GL_ARB_texture_query_levels",
    "GL_ARB_shader_texture_image_samples", "GL_ARB_shader_image_load_store",
    "GL_ARB_shader_image_size", "GL_ARB_shader_atomic_counters",
    "GL_ARB_shader_storage_buffer_object", "GL_ARB_compute_shader",
    "GL_ARB_texture_cube_map_array", "GL_ARB_texture_rectangle", "GL_ARB_shader_texture_lod",
    "GL_ARB_sample_shading", "GL_ARB_viewport_array", "GL_ARB_shading_language_420pack",
    "GL_ARB_sparse_texture2", "GL_ARB_sparse_texture_clamp", "GL_ARB_tessellation_shader",
    "GL_EXT_gpu_shader4", "GL_EXT_texture_array", "GL_ARB_draw_instanced",
    "GL_VEM_shader_gamma",
]

# (stage, version, api) of the configurations probed.
CONFIGS = (
    [(s, v, "es") for s in (0, 1) for v in (100, 300, 310, 320)]
    + [(s, v, "desktop") for s in (0, 1) for v in (110, 120, 130, 140, 330, 400, 420, 430)]
    + [(s, 150, "compatibility") for s in (0, 1)]
    + [(2, 310, "es"), (2, 320, "es"), (2, 430, "desktop")]
    + [(s, 320, "es") for s in (3, 4, 5)]
    + [(3, v, "desktop") for v in (150, 330, 400, 430)]
    + [(s, v, "desktop") for s in (4, 5) for v in (400, 430)]
)

# Differences that must remain: (probe pattern, configuration pattern,
# kind, reason). Probes are "fn name(types)" or "var name"; configurations
# "<stage>-<version>-<api>[+ext]" (stages 0 vertex, 1 fragment, 2 compute,
# 3 geometry, 4 tess control, 5 tess evaluation). Kinds as in
# compare_compile.py; "we-accept-absent" is a name accepted where none of
# our declarations offers it. An entry that no longer matches fails.
OWN = "the compiler's own built-ins"
NO_SPARSE = "glslangValidator offers the sparse and clamped lookups from 450 only"
NO_SUBGROUP_GUARD = "glslangValidator takes the subgroup built-ins without their extensions"
LEGACY_140 = "glslangValidator keeps the fixed-function built-ins in desktop 140"
LEGACY_420 = "the legacy lookups end at 420; glslangValidator keeps their bias forms"
LEGACY_LOD = "the shadow and cube Lod lookups need GL_ARB_shader_texture_lod in the fragment stage"
ES100_LOD = "GL_EXT_shader_texture_lod is removed from GLSL ES 300 on"
EXT_VERSIONS = "desktop extensions offered from earlier versions than glslangValidator does"
COLOURS = "the vertex colour outputs at every desktop version"
EXT_UNKNOWN = "an extension glslangValidator does not offer"
LIMITS = "gl_Max constants declared per version and extension as this driver does"
ES_EXTS = "GLSL ES extensions glslangValidator offers in fewer versions"
# The functions glslangValidator offers from 450 only (NO_SPARSE).
LATE_FUNCTIONS = re.compile(r"fn (sparse\w*ARB|texture\w*ClampARB)\(")

KNOWN_DIFFERENCES = [
    ("var gl_QZM*", "*", "we-accept", OWN),
    ("var gl_PRGIsProtected", "*", "we-accept", OWN),
    ("fn gammacomp(*", "*", "we-accept", OWN),
    ("fn gammaexp(*", "*", "we-accept", OWN),
    # Sparse residency and lod clamps.
    ("fn sparse*ARB(*", "*-4[0-3]0-[dc]*+ext", "we-accept", NO_SPARSE),
    ("fn texture*ClampARB(*", "1-4[0-3]0-[dc]*+ext", "we-accept", NO_SPARSE),
    # Subgroups.
    ("fn subgroup*", "[0-5]-3[12]0-es", "we-reject", NO_SUBGROUP_GUARD),
    # Fixed-function state in core desktop 140.
    ("var gl_*", "[01]-140-desktop*", "we-reject", LEGACY_140),
    ("fn ftransform()", "0-140-desktop*", "we-reject", LEGACY_140),
    ("var gl_MaxClipPlanes", "[01]-*-desktop*", "we-reject", LEGACY_140),
    ("var gl_MaxLights", "[01]-*-desktop*", "we-reject", LEGACY_140),
    ("var gl_MaxTextureCoords", "[01]-*-desktop*", "we-reject", LEGACY_140),
    # Legacy lookups.
    ("fn texture[123]D*", "1-4[23]0-desktop*", "we-reject", LEGACY_420),
    ("fn textureCube(*", "1-4[23]0-desktop*", "we-reject", LEGACY_420),
    ("fn shadow[12]D*", "1-4[23]0-desktop*", "we-reject", LEGACY_420),
    ("fn shadow[12]D*Lod(*", "1-*-*", "we-reject", LEGACY_LOD),
    ("fn textureCubeLod(*", "1-*-*", "we-reject", LEGACY_LOD),
    ("fn texture2D*EXT(*", "[0-5]-3[0-2]0-es+ext", "we-reject", ES100_LOD),
    ("fn textureCubeLodEXT(*", "1-3[0-2]0-es+ext", "we-reject", ES100_LOD),
    ("fn textureQueryLOD(*", "1-4[0-3]0-desktop", "we-reject",
     "textureQueryLOD is the extension's name, textureQueryLod the core one"),
    ("fn textureQueryLod(*", "1-*", "we-reject", "textureQueryLod is core from 400"),
    ("fn packDouble2x32(*", "*-[13]*-*", "we-reject",
     "double types need 400 or GL_ARB_gpu_shader_fp64"),
    ("fn memoryBarrier()", "[01]-1[34]0-[dc]*+ext", "we-reject",
     "GL_ARB_shader_image_load_store is offered from 150"),
    # Limits: the constants follow this driver's versions and extensions.
    ("var gl_Max*", "*", "we-reject", LIMITS),
    ("var gl_Max*", "*", "we-accept", LIMITS),
    # Our tables offer these where glslangValidator does not.
    ("fn EmitStreamVertex(*", "3-330-[dc]*+ext", "we-accept", EXT_VERSIONS),
    ("fn EndStreamPrimitive(*", "3-330-[dc]*+ext", "we-accept", EXT_VERSIONS),
    ("fn *Invocation*EXT(*", "*-3[0-2]0-es+ext", "we-accept", EXT_UNKNOWN),
    ("fn bit*", "*-[dc]*+ext", "we-accept", EXT_VERSIONS),
    ("fn find[LM]SB(*", "*-[dc]*+ext", "we-accept", EXT_VERSIONS),
    ("fn [iu]mulExtended(*", "*-[dc]*+ext", "we-accept", EXT_VERSIONS),
    ("fn uaddCarry(*", "*-[dc]*+ext", "we-accept", EXT_VERSIONS),
    ("fn usubBorrow(*", "*-[dc]*+ext", "we-accept", EXT_VERSIONS),
    ("fn *pack[SU]norm4x8(*", "*-[dc]*+ext", "we-accept", EXT_VERSIONS),
    ("fn *packUnorm2x16(*", "*-[dc]*+ext", "we-accept", EXT_VERSIONS),
    ("fn *BitsTo*(*", "*-1[34]0-[dc]*+ext", "we-accept", EXT_VERSIONS),
    ("fn fma(*", "*-1[34]0-[dc]*+ext", "we-accept", EXT_VERSIONS),
    ("fn frexp(*", "*-1[34]0-[dc]*+ext", "we-accept", EXT_VERSIONS),
    ("fn ldexp(*", "*-1[34]0-[dc]*+ext", "we-accept", EXT_VERSIONS),
    ("fn interpolateAt*", "1-*-[dc]*+ext", "we-accept", EXT_VERSIONS),
    ("fn interpolateAt*", "1-300-es+ext", "we-accept", ES_EXTS),
    ("fn memoryBarrier[ABI]*", "*-[34]*-[dc]*+ext", "we-accept", EXT_VERSIONS),
    ("fn textureQueryLOD(*", "1-1[34]0-[dc]*+ext", "we-accept", EXT_VERSIONS),
    ("fn textureQueryLevels(*", "*-[dc]*+ext", "we-accept", EXT_UNKNOWN),
    ("fn textureSamples(*", "*-[dc]*+ext", "we-accept", EXT_VERSIONS),
    ("fn *1DArray*", "*-[dc]*+ext", "we-accept", EXT_UNKNOWN),
    ("fn *2DArray*", "*-[dc]*+ext", "we-accept", EXT_UNKNOWN),
    ("var gl_InstanceID*", "0-1[1-3]0-[dc]*+ext", "we-accept", EXT_VERSIONS),
    ("var gl_InvocationID", "3-*-[dc]*+ext", "we-accept", EXT_VERSIONS),
    ("var gl_SampleMaskIn", "1-*-[dc]*+ext", "we-accept", EXT_VERSIONS),
    ("var gl_ViewportIndex", "1-*-[dc]*+ext", "we-accept", EXT_VERSIONS),
    ("var gl_S[au]mple*", "1-300-es+ext", "we-accept", ES_EXTS),
    ("var gl_NumSamples", "1-300-es+ext", "we-accept", ES_EXTS),
    ("fn texture2D(in:samplerexternal*", "*-3[0-2]0-es+ext", "we-accept", ES_EXTS),
    ("fn texture2DProj(in:samplerexternal*", "*-3[0-2]0-es+ext", "we-accept", ES_EXTS),
    ("fn texture3D*", "*-es+ext", "we-accept", ES_EXTS),
    ("fn texture*(in:sampler2DArrayShadow,*", "*-3[0-2]0-es+ext", "we-accept", ES_EXTS),
    ("fn texture(in:samplerCubeArrayShadow,*", "1-3[0-2]0-es+ext", "we-accept", EXT_UNKNOWN),
    ("fn textureLod(in:samplerCube*Shadow,*", "*-3[0-2]0-es+ext", "we-accept", ES_EXTS),
    ("fn shadow2D*", "[01]-100-es+ext", "we-accept",
     "the legacy shadow lookups with GL_EXT_shadow_samplers in GLSL ES 100"),
    # Our tables' own choice of versions and stages.
    ("fn inverse(*", "[01]-140-desktop*", "we-accept", "inverse is core from 140"),
    ("fn texture[123]D*Lod(*", "0-1[12]0-desktop", "we-accept",
     "glslangValidator asks for GL_ARB_shader_texture_lod in the vertex stage too"),
    ("fn textureCubeLod(*", "0-1[12]0-desktop", "we-accept",
     "glslangValidator asks for GL_ARB_shader_texture_lod in the vertex stage too"),
    ("fn shadow[12]D*Lod(*", "0-1[12]0-desktop", "we-accept",
     "glslangValidator asks for GL_ARB_shader_texture_lod in the vertex stage too"),
    ("fn shadow2D*Rect*", "*-4[23]0-desktop*", "we-accept", "the rectangle lookups stay after 420"),
    ("fn texture2DRect*", "*-4[23]0-desktop*", "we-accept", "the rectangle lookups stay after 420"),
    ("var gl_Color", "0-*", "we-accept", "the vertex stage's gl_Color at every version"),
    ("var gl_[FB]*Color", "0-4[0-3]0-desktop*", "we-accept", COLOURS),
    ("var gl_[FB]*Color", "0-330-desktop*", "we-accept", COLOURS),
    ("var gl_ShadingRateFlag*", "*", "we-accept", "the shading-rate constants at every version"),
    ("var gl_VerticesIn", "3-*-desktop*", "we-accept", "gl_VerticesIn with the geometry stage"),
]

KEYWORDS = {
    "mat2x2": "mat2", "mat3X3": "mat3", "mat4X4": "mat4", "dmat2x2": "dmat2",
    "dmat3X3": "dmat3", "dmat4X4": "dmat4", "sampler1Dshadow": "sampler1DShadow",
    "sampler2Dshadow": "sampler2DShadow", "sampler2DRectshadow": "sampler2DRectShadow",
    "samplerexternal": "samplerExternalOES",
}


@functools.lru_cache(maxsize=None)
def glsl_type(keyword):
    keyword = KEYWORDS.get(keyword, keyword)
    if keyword.endswith("MSArrayOES"):  # the keyword of GL_OES_texture_storage_multisample_2d_array
        keyword = keyword[:-3]
    return re.sub(r"(mat\d)X(\d)", r"\1x\2", keyword)


def is_opaque(t):
    return "sampler" in t or "image" in t or t == "atomic_uint"


def config_name(config, extensions):
    stage, version, api = config
    return "%d-%d-%s%s" % (stage, version, api, "+ext" if extensions else "")


def dump(tool, config, extensions):
    stage, version, api = config
    result = subprocess.run([tool, str(stage), str(version), api] + extensions,
                            capture_output=True, text=True)
    if result.returncode:
        raise RuntimeError("dump %s failed: %s" % (config, result.stderr))
    functions, variables, types = [], [], set()
    for line in result.stdout.splitlines():
        fields = line.split()
        if fields[0] == "ctor":
            types.add(glsl_type(fields[1]))
        elif fields[0] == "fn":
            params = [tuple(p.split(":")) for p in fields[4:]]
            functions.append((fields[1], fields[3], tuple(params)))
        elif fields[0] == "var":
            variables.append((fields[1], fields[2], int(fields[4]), int(fields[5])))
    # Opaque types are keywords where some built-in of the configuration
    # takes them.
    for _, _, params in functions:
        types.update(glsl_type(t) for _, t, *_ in params if is_opaque(glsl_type(t)))
    types.update(glsl_type(t) for _, t, _, _ in variables if is_opaque(glsl_type(t)))
    return functions, variables, types, {name for name, _, _ in functions}


class Shader:
    """Declarations a probe needs, collected while the probes are written."""

    def __init__(self, config):
        self.stage, self.version, self.api = config
        self.es = self.api == "es"
        self.uniforms = {}
        self.inputs = set()
        self.buffer = False

    def precision(self, t):
        if self.es or self.version >= 130:
            return "highp " if "sampler" in t or "image" in t else ""
        return ""

    def opaque(self, t):
        if t == "atomic_uint":
            self.uniforms[t] = "layout(binding = 0) uniform atomic_uint u_atomic_uint;"
        elif "image" in t:
            fmt = "r32i" if t.startswith("iimage") else "r32ui" if t.startswith("uimage") else "r32f"
            self.uniforms[t] = "layout(%s) uniform %s%s u_%s;" % (fmt, self.precision(t), t, t)
        else:
            self.uniforms[t] = "uniform %s%s u_%s;" % (self.precision(t), t, t)
        return "u_" + t

    def argument(self, name, index, qualifier, t, array, locals_):
        if index == 0 and name.startswith("atomic") and not name.startswith("atomicCounter"):
            self.buffer = True
            return "b_" + t
        if index == 0 and name.startswith("interpolateAt"):
            self.inputs.add(t)
            return "i_" + t
        if is_opaque(t):
            return self.opaque(t)
        if t == "yuvCscStandardEXT":
            return "itu_601"
        if qualifier != "in":
            local = "o%d" % index
            locals_.append("%s %s%s;" % (t, local, "[%s]" % array if array else ""))
            return local
        # 1, not 0: a cluster size must be at least 1.
        if array:
            return "%s[%s](%s)" % (t, array, ", ".join(["%s(1)" % t] * int(array)))
        return "%s(1)" % t

    def call(self, name, params):
        locals_ = []
        args = [self.argument(name, i, q, glsl_type(t), a[0] if a else None, locals_)
                for i, (q, t, *a) in enumerate(params)]
        return "{ %s %s(%s); }" % (" ".join(locals_), name, ", ".join(args))

    def read(self, name, t, array, block):
        if block:
            return "{ %s[0].gl_Position; }" % name
        return "{ %s%s; }" % (name, "[0]" if array >= 0 or name in ("gl_ClipDistance", "gl_TexCoord") else "")

    def text(self, extensions, probes):
        if self.es:
            head = ["#version %d%s" % (self.version, " es" if self.version > 100 else "")]
        elif self.api == "compatibility":
            head = ["#version %d compatibility" % self.version]
        else:
            head = ["#version %d" % self.version]
        head += ["#extension %s : enable" % e for e in extensions]
        if self.es:
            head.append("precision highp float;" if self.version > 100 or self.stage == 0
                        else "precision mediump float;")
            head.append("precision highp int;" if self.version > 100 else "")
        layouts = {2: "layout(local_size_x = 1) in;",
                   3: "layout(points) in; layout(points, max_vertices = 1) out;",
                   4: "layout(vertices = 1) out;", 5: "layout(triangles) in;"}
        if self.stage in layouts:
            head.append(layouts[self.stage])
        head += [self.uniforms[k] for k in sorted(self.uniforms)]
        if self.inputs:
            word = "varying" if self.version < 130 else "in"
            head += ["%s %s i_%s;" % (word, t, t) for t in sorted(self.inputs)]
        if self.buffer:
            if self.stage == 2:
                head += ["shared uint b_uint;", "shared int b_int;"]
            else:
                head.append("layout(std430, binding = 0) buffer ProbeBuffer { uint b_uint; int b_int; };")
        head.append("void main() {")
        first = len(head) + 1
        return "\n".join(head + probes + ["}"]) + "\n", first


# The most the probe files take at once, with room to spare: a small
# in-memory file system (a container's, say) is passed over.
SCRATCH_BYTES = 1 << 30


def free_bytes(path):
    """The bytes free to this user on the file system holding path."""
    stats = os.statvfs(path)
    return stats.f_bavail * stats.f_frsize


ERROR_LINE = re.compile(r"ERROR: \d+:(\d+):")


def compile_files(tool, paths, options, batch=300, error_lines=None):
    """Compiles each file on its own, many per process (both tools print each
    file's name and then its log): the files each tool accepted. With
    error_lines, also the lines its errors name, per refused file."""
    def note_error(path, line):
        found = ERROR_LINE.match(line)
        if found and error_lines is not None:
            error_lines.setdefault(path, set()).add(int(found.group(1)))

    def run(group):
        result = subprocess.run([tool] + options + group, capture_output=True, text=True,
                                errors="replace")
        if len(group) == 1:  # glslangValidator names a lone file only in a log
            for line in result.stdout.splitlines():
                note_error(group[0], line)
            if result.returncode == 0:
                return set(group), set()
            # A crash, or a failure with no error named, is no verdict.
            if result.returncode < 0 or "ERROR:" not in result.stdout + result.stderr:
                return set(), set(group)
            return set(), set()
        accepted, current, failed = set(), None, False
        names = set(group)
        for line in result.stdout.splitlines() + [None]:
            if line is None or line in names:
                if current and not failed:
                    accepted.add(current)
                current, failed = line, False
            elif current:
                failed = failed or line.startswith("ERROR:")
                note_error(current, line)
        return accepted, names - set(result.stdout.splitlines())

    # A few files are spread over the cores rather than given to one process.
    batch = max(1, min(batch, -(-len(paths) // (os.cpu_count() or 1))))
    groups = [paths[i:i + batch] for i in range(0, len(paths), batch)]
    accepted, missing = set(), set()
    with concurrent.futures.ThreadPoolExecutor() as pool:
        for ok, lost in pool.map(run, groups):
            accepted |= ok
            missing |= lost
    return accepted, missing


def known(probe, config, kind):
    """The allow-list entry that covers a difference, or None."""
    for entry in KNOWN_DIFFERENCES:
        pattern, config_pattern, entry_kind, _ = entry
        if entry_kind == kind and fnmatch.fnmatchcase(probe, pattern) \
                and fnmatch.fnmatchcase(config, config_pattern):
            return entry
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--glslpp", required=True)
    parser.add_argument("--dump", required=True)
    parser.add_argument("--glslang", default="glslangValidator")
    parser.add_argument("--keep", help="directory to keep the probe shaders in")
    parser.add_argument("--limit", type=int, default=40, help="differences printed")
    args = parser.parse_args()
    if not shutil.which(args.glslang):
        print("glslangValidator is not installed")
        return SKIP

    runs = []
    for config in CONFIGS:
        extensions = ES_EXTENSIONS if config[2] == "es" else DESKTOP_EXTENSIONS
        runs.append((config, []))
        runs.append((config, extensions))
    # GLSL ES 310 has these stages only through their extensions.
    runs += [((s, 310, "es"), ES_EXTENSIONS) for s in (3, 4, 5)]
    with concurrent.futures.ThreadPoolExecutor() as pool:
        dumps = list(pool.map(lambda run: dump(args.dump, *run), runs))

    # The probes of a stage and API: everything any of its configurations declares.
    union = {}
    for (config, _), (functions, variables, _, _) in zip(runs, dumps):
        key = (config[0], config[2] == "es")
        probes = union.setdefault(key, {})
        for name, t, array, block in variables:
            probes.setdefault("var %s" % name, ("var", name, t, array, block))
        for name, ret, params in functions:
            label = "fn %s(%s)" % (name, ",".join(":".join(p) for p in params))
            probes.setdefault(label, ("fn", name, params))

    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
        directory = args.keep
    else:
        # Tens of thousands of small files are written and removed: in
        # memory where the system offers it, unless TMPDIR says otherwise.
        # On a busy disk their removal alone took minutes.
        memory = "/dev/shm"
        in_memory = "TMPDIR" not in os.environ and os.path.isdir(memory) \
            and os.access(memory, os.W_OK) and free_bytes(memory) >= SCRATCH_BYTES
        scratch = tempfile.TemporaryDirectory(prefix="builtin-probes-",
                                              dir=memory if in_memory else None)
        directory = scratch.name
    # The same limits for both tools: glslangValidator's list (a limit its
    # file leaves out is 0) with glslpp's values where glslpp has the limit.
    ours_limits = dict(line.split() for line in subprocess.run(
        [args.glslpp, "-c"], capture_output=True, text=True, check=True).stdout.splitlines()
        if len(line.split()) == 2)
    lines = []
    for line in subprocess.run([args.glslang, "-c"], capture_output=True, text=True,
                               check=True).stdout.splitlines():
        fields = line.split()
        if len(fields) == 2 and fields[0] in ours_limits:
            line = "%s %s" % (fields[0], ours_limits[fields[0]])
        lines.append(line)
    conf = os.path.join(directory, "limits.conf")
    with open(conf, "w") as f:
        f.write("\n".join(lines) + "\n")

    def compile_ours(paths, error_lines=None):
        """glslpp compiles GLSL ES shaders as a GLSL ES driver does (-es)."""
        es = [p for p in paths if "-es" in os.path.basename(p)]
        desktop = [p for p in paths if "-es" not in os.path.basename(p)]
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            ours_es = pool.submit(compile_files, args.glslpp, es, ["-es", conf],
                                  error_lines=error_lines)
            ours_desktop = pool.submit(compile_files, args.glslpp, desktop, [conf],
                                       error_lines=error_lines)
            (accepted_es, missing_es), (accepted, missing) = ours_es.result(), ours_desktop.result()
        return accepted_es | accepted, missing_es | missing

    def write(path, text):
        with open(path, "w") as f:
            f.write(text)
        return path

    # Opaque types are probed only where they are keywords of both tools
    # (keywords have their own oracle): one uniform per file.
    keyword_files = {}
    for index, ((config, extensions), (_, _, types, _)) in enumerate(zip(runs, dumps)):
        shader = Shader(config)
        text, _ = shader.text(extensions, [])
        head = text[:text.rindex("void main")]
        for t in sorted(t for t in types if is_opaque(t)):
            path = os.path.join(directory, "keyword-%s-%s.%s"
                                % (config_name(config, extensions), t, STAGE_SUFFIX[config[0]]))
            keyword_files[path] = (index, t)
            write(path, "%suniform %s%s u_%s;\nvoid main() {}\n"
                  % (head, shader.precision(t), t, t))
    paths = sorted(keyword_files)
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        ours = pool.submit(compile_ours, paths)
        theirs = pool.submit(compile_files, args.glslang, paths, [conf])
        (ours, _), (theirs, _) = ours.result(), theirs.result()
    for path, (index, t) in keyword_files.items():
        if path not in ours or path not in theirs:
            dumps[index][2].discard(t)

    def memory_atomics(config, names):
        """The memory argument of atomicAdd and the like is a buffer or
        shared variable: probed where those exist without extensions."""
        stage, version, api = config
        return "atomicAdd" in names and (stage == 2 or version >= (310 if api == "es" else 430))

    def usable(config, probe, types, names):
        """The probe's types are keywords here; its shader needs nothing absent."""
        if probe[0] == "var":
            return probe[2] == "struct" or glsl_type(probe[2]) in types
        name, params = probe[1], probe[2]
        if name.startswith("atomic") and not name.startswith("atomicCounter") \
                and not memory_atomics(config, names):
            return False
        if name.startswith("interpolateAt") and config[0] != 1:
            return False
        return all(glsl_type(t) in types for _, t, *_ in params)

    # What each configuration itself declares: a probe of anything else
    # shows that the name is refused where it is absent.
    declared = [{"var %s" % v[0] for v in variables}
                | {"fn %s(%s)" % (f[0], ",".join(":".join(p) for p in f[2])) for f in functions}
                for functions, variables, _, _ in dumps]

    # The probes of each configuration. Those it declares must compile
    # alike, so they are judged in groups (judge_groups below). The others
    # are judged one shader each: glslangValidator ends a compile at its
    # first error.
    @functools.lru_cache(maxsize=None)
    def fragment(index, label):
        """A probe's statement and the declarations it needs."""
        config = runs[index][0]
        probe = union[(config[0], config[2] == "es")][label]
        shader = Shader(config)
        line = shader.read(*probe[1:]) if probe[0] == "var" else shader.call(probe[1], probe[2])
        return line, dict(shader.uniforms), frozenset(shader.inputs), shader.buffer

    def probe_text(index, labels):
        """The shader of the probes, one a line, and the first one's line."""
        config, extensions = runs[index]
        shader = Shader(config)
        lines = []
        for label in labels:
            line, uniforms, inputs, buffer = fragment(index, label)
            lines.append(line)
            shader.uniforms.update(uniforms)
            shader.inputs |= inputs
            shader.buffer = shader.buffer or buffer
        return shader.text(extensions, lines)

    probe_names = {}  # (index, label) -> (configuration name, file name)
    absent = []  # (index, label) of probes a configuration does not declare
    groups = []  # (index, [(number, label)]) of declared probes
    for index, ((config, extensions), (_, _, types, names)) in enumerate(zip(runs, dumps)):
        probes = union[(config[0], config[2] == "es")]
        name = config_name(config, extensions)
        present = []
        for number, label in enumerate(sorted(probes)):
            if not usable(config, probes[label], types, names):
                continue
            probe_names[(index, label)] = (name, "%s-%d.%s" % (name, number, STAGE_SUFFIX[config[0]]))
            if label in declared[index]:
                present.append((number, label))
                continue
            absent.append((index, label))
        if present:
            groups.append((index, present))

    def probe_name(label):
        """The built-in a probe names: its overloads share their verdicts
        more often than not."""
        return label.split("(", 1)[0]

    def split(index, members, refused_names):
        """The groups that judge some probes of one configuration: one per
        built-in name, each probe alone where its name was just refused or
        all of them name one built-in (its overloads are then refused one
        after another, a round each, when judged together)."""
        runs = []
        for member in members:
            name = probe_name(member[1])
            if runs and runs[-1][0] == name:
                runs[-1][1].append(member)
            else:
                runs.append((name, [member]))
        if len(runs) == 1 and not refused_names:
            refused_names = {runs[0][0]}
        pending = []
        for name, run in runs:
            if name in refused_names:
                pending += [(index, [member]) for member in run]
            else:
                pending.append((index, run))
        return pending

    written, written_lock = set(), threading.Lock()

    def write_groups(pending, tool, level):
        """The shaders of a round's groups: path -> (index, members, the
        first probe's line)."""
        paths = {}
        for number, (index, members) in enumerate(pending):
            config, extensions = runs[index]
            text, first = probe_text(index, [label for _, label in members])
            if len(members) == 1:
                # A probe alone has one shader, whichever tool asks first.
                path = os.path.join(directory, probe_names[(index, members[0][1])][1])
                with written_lock:
                    if path not in written:
                        written.add(write(path, text))
                paths[path] = (index, members, first)
                continue
            # Named by configuration first, so that a process of the tool
            # compiles few configurations.
            path = os.path.join(directory, "group-%s-%s-%d-%d.%s" % (
                tool, config_name(config, extensions), level, number, STAGE_SUFFIX[config[0]]))
            paths[write(path, text)] = (index, members, first)
        return paths

    def judge_groups(compile_paths, tool, by_first_error, paths):
        """Every grouped probe's verdict by one tool, from one shader per
        built-in name of each configuration at first: refusals come in
        runs of overloads, and most names have none. A group that compiles
        has all its probes accepted; a probe alone is judged by its
        compile. When a group is refused by a tool that ends its compile at
        the first error (by_first_error), that error's line names the first
        refused probe: the ones before it are accepted, and the rest is
        judged again. glslpp goes on after an error but leaves some out
        (the others after a lexical one): the probes on its error lines are
        judged alone, the rest again. The rest of a group, or a refused
        group with no error on a probe's line, is judged again split as
        above, so that a run of refused overloads costs one round, not one
        round each."""
        verdicts, missing, level = {}, set(), 0
        while paths:
            error_lines = {}
            accepted, lost = compile_paths(sorted(paths), error_lines)
            pending = []
            for path, (index, members, first) in sorted(paths.items()):
                if path in lost:
                    missing.update((index, label) for _, label in members)
                    continue
                if path in accepted or len(members) == 1:
                    for _, label in members:
                        verdicts[(index, label)] = path in accepted
                    continue
                named = sorted(line - first for line in error_lines.get(path, ())
                               if 0 <= line - first < len(members))
                if by_first_error and named and named[0] == min(error_lines[path]) - first:
                    at = named[0]
                    for _, label in members[:at]:
                        verdicts[(index, label)] = True
                    verdicts[(index, members[at][1])] = False
                    pending += split(index, members[at + 1:], {probe_name(members[at][1])})
                elif named and not by_first_error:
                    pending += [(index, [members[at]]) for at in named]
                    rest = [m for at, m in enumerate(members) if at not in set(named)]
                    pending += split(index, rest, {probe_name(members[at][1]) for at in named})
                else:
                    pending += split(index, members, set())
            level += 1
            paths = write_groups(pending, tool, level)
        return verdicts, missing

    def compile_late(ours_groups, ours_alone, singles):
        """glslangValidator offers the sparse and clamped lookups from 450
        only: each of ours at 430 must be one of its overloads at 450. They
        are compiled as soon as glslpp's verdicts are in: path -> (index,
        label), and the paths glslangValidator accepted."""
        ours_accepted = {key for key, a in ours_groups.result()[0].items() if a}
        ours_accepted |= {singles[path] for path in ours_alone.result()[0]}
        late = {}
        for index, label in sorted(ours_accepted):
            name, file_name = probe_names[(index, label)]
            if name.endswith("-430-desktop+ext") and LATE_FUNCTIONS.match(label):
                text = probe_text(index, [label])[0]
                path = os.path.join(directory, file_name.replace("-430-", "-450-"))
                late[write(path, text.replace("#version 430", "#version 450", 1))] = (index, label)
        return late, compile_files(args.glslang, sorted(late), [conf])[0]

    # The groups' rounds wait on each other; the single shaders are written
    # while the first one compiles and fill the time between them. Both
    # tools compile the first round's shaders.
    first_round = write_groups(
        [group for index, members in groups for group in split(index, members, set())], "all", 0)
    with concurrent.futures.ThreadPoolExecutor(max_workers=5) as pool:
        ours_groups = pool.submit(judge_groups, compile_ours, "ours", False, first_round)
        theirs_groups = pool.submit(
            judge_groups, lambda paths, error_lines: compile_files(
                args.glslang, paths, [conf], error_lines=error_lines), "theirs", True, first_round)
        singles = {}  # path -> (index, label)
        for index, label in absent:
            path = write(os.path.join(directory, probe_names[(index, label)][1]),
                         probe_text(index, [label])[0])
            singles[path] = (index, label)
        paths = sorted(singles)
        ours_alone = pool.submit(compile_ours, paths)
        theirs_alone = pool.submit(compile_files, args.glslang, paths, [conf])
        late_task = pool.submit(compile_late, ours_groups, ours_alone, singles)
        ours_grouped, ours_grouped_missing = ours_groups.result()
        theirs_grouped, theirs_grouped_missing = theirs_groups.result()
        ours_singles, ours_missing = ours_alone.result()
        theirs_singles, theirs_missing = theirs_alone.result()

    # (index, label) -> (accepted by glslpp, accepted by glslangValidator)
    verdicts = {}
    for index, members in groups:
        for _, label in members:
            key = (index, label)
            if key in ours_grouped and key in theirs_grouped:
                verdicts[key] = (ours_grouped[key], theirs_grouped[key])
    for path, key in singles.items():
        if path not in ours_missing and path not in theirs_missing:
            verdicts[key] = (path in ours_singles, path in theirs_singles)

    problems = ["%s: no result from %s" % (probe_names[key][1], tool)
                for tool, missing in (("glslpp", ours_grouped_missing),
                                      ("glslangValidator", theirs_grouped_missing))
                for key in sorted(missing)]
    problems += ["%s: no result from %s" % (path, tool)
                 for tool, missing in (("glslpp", ours_missing), ("glslangValidator", theirs_missing))
                 for path in sorted(missing)]

    late, late_accepted = late_task.result()
    problems += ["%s: glslangValidator refuses %s at 450" % (probe_names[key][0], key[1])
                 for path, key in sorted(late.items())
                 if key in verdicts and path not in late_accepted]
    used = set()
    for key, (a, b) in sorted(verdicts.items()):
        if a == b:
            continue
        index, label = key
        name, file_name = probe_names[key]
        found = "we-accept" if a else "we-reject"
        if a and label not in declared[index]:
            found = "we-accept-absent"
        entry = known(label, name, found)
        if entry:
            used.add(entry)
        else:
            problems.append("%s: %s %s  (%s)" % (name, found, label, file_name))
    # An entry that no longer matches fails, so the list cannot outlive a change.
    problems += ["listed but not found: %s %s %s" % entry[:3]
                 for entry in KNOWN_DIFFERENCES if entry not in used]
    for problem in problems[:args.limit]:
        print(problem)
    if len(problems) > args.limit:
        print("... %d more" % (len(problems) - args.limit))
    print("%d configurations, %d probes, %d differences"
          % (len(runs), len(verdicts), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    # A terminated run still removes its scratch files (they may be in memory).
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))
    sys.exit(main())
