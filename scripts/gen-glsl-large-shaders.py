#!/usr/bin/env python3
"""Writes large GLSL shaders (about 0.1 to 1 MB each) for the front end's
speed and memory rows: many functions of ordinary shading code (locals,
vector arithmetic, swizzles, built-in calls, loops, branches, calls between
the functions, structs and uniform arrays). The output depends only on the
arguments, so both tools always see the same files.

usage: scripts/gen-glsl-large-shaders.py <out-dir>
"""
import os
import random
import sys

# name, stage, approximate size in bytes
SHADERS = (
    ("large_100k.frag", "frag", 100_000),
    ("large_500k.frag", "frag", 500_000),
    ("large_1m.frag", "frag", 1_000_000),
    ("large_500k.vert", "vert", 500_000),
    ("large_1m.comp", "comp", 1_000_000),
)

HEADERS = {
    "frag": """#version 430
in vec3 worldNormal;
in vec3 worldPosition;
in vec2 uv;
out vec4 colour;
""",
    "vert": """#version 430
in vec3 position;
in vec3 normal;
in vec2 texcoord;
out vec3 worldNormal;
out vec2 uv;
""",
    "comp": """#version 430
layout(local_size_x = 64) in;
layout(std430, binding = 0) buffer Data { vec4 values[]; };
""",
}

COMMON = """struct Light { vec3 position; vec3 colour; float radius; };
uniform Light lights[8];
uniform mat4 transforms[4];
uniform vec4 params[16];
uniform sampler2D maps[2];
const float PI = 3.14159265;
"""

FLOAT_CALLS = ("sin", "cos", "abs", "sqrt", "exp", "fract", "floor")
VEC_CALLS = ("normalize", "abs", "fract", "floor", "sin")


class Writer:
    def __init__(self, seed):
        self.rng = random.Random(seed)

    def scalar(self, names, depth=0):
        r = self.rng
        choice = r.randrange(7 if depth < 3 else 3)
        if choice == 0:
            return "%.3f" % r.uniform(0.0, 4.0)
        if choice in (1, 2):
            return r.choice(names["float"])
        if choice == 3:
            return "%s(%s)" % (r.choice(FLOAT_CALLS), self.scalar(names, depth + 1))
        if choice == 4:
            return "dot(%s, %s)" % (self.vector(names, depth + 1), self.vector(names, depth + 1))
        if choice == 5:
            return "(%s %s %s)" % (self.scalar(names, depth + 1), r.choice("+-*"),
                                   self.scalar(names, depth + 1))
        return "%s.%s" % (r.choice(names["vec3"]), r.choice("xyz"))

    def vector(self, names, depth=0):
        r = self.rng
        choice = r.randrange(7 if depth < 3 else 2)
        if choice == 0:
            return r.choice(names["vec3"])
        if choice == 1:
            return "vec3(%s)" % self.scalar(names, depth + 1)
        if choice == 2:
            return "%s(%s)" % (r.choice(VEC_CALLS), self.vector(names, depth + 1))
        if choice == 3:
            return "(%s %s %s)" % (self.vector(names, depth + 1), r.choice("+-*"),
                                   self.vector(names, depth + 1))
        if choice == 4:
            return "(%s * %s)" % (self.vector(names, depth + 1), self.scalar(names, depth + 1))
        if choice == 5:
            return "mix(%s, %s, %s)" % (self.vector(names, depth + 1),
                                        self.vector(names, depth + 1),
                                        self.scalar(names, depth + 1))
        return "lights[%d].%s" % (r.randrange(8), r.choice(("position", "colour")))

    def function(self, index, callable_functions):
        r = self.rng
        names = {"float": ["a", "b"], "vec3": ["p", "n"]}
        lines = ["vec3 shade%d(vec3 p, vec3 n, float a, float b)" % index, "{"]
        for s in range(r.randrange(8, 16)):
            kind = r.randrange(10)
            if kind < 4:
                name = "v%d" % s
                lines.append("    vec3 %s = %s;" % (name, self.vector(names)))
                names["vec3"].append(name)
            elif kind < 7:
                name = "f%d" % s
                lines.append("    float %s = %s;" % (name, self.scalar(names)))
                names["float"].append(name)
            elif kind == 7:
                lines.append("    for (int i%d = 0; i%d < %d; ++i%d) {" % (s, s, r.randrange(2, 6), s))
                lines.append("        %s += %s * params[i%d].x;" % (
                    r.choice(names["vec3"][2:] or ["p"]), self.vector(names), s))
                lines.append("    }")
            elif kind == 8:
                lines.append("    if (%s > %s) {" % (self.scalar(names), self.scalar(names)))
                lines.append("        %s = %s;" % (r.choice(names["vec3"]), self.vector(names)))
                lines.append("    } else {")
                lines.append("        %s *= %s;" % (r.choice(names["float"]), self.scalar(names)))
                lines.append("    }")
            elif callable_functions:
                callee = r.choice(callable_functions)
                name = "c%d" % s
                lines.append("    vec3 %s = shade%d(%s, %s, %s, %s);" % (
                    name, callee, self.vector(names), self.vector(names),
                    self.scalar(names), self.scalar(names)))
                names["vec3"].append(name)
        lines.append("    return %s;" % self.vector(names))
        lines.append("}")
        lines.append("")
        return "\n".join(lines)


def generate(stage, size, seed):
    writer = Writer(seed)
    parts = [HEADERS[stage], COMMON]
    total = sum(len(p) for p in parts)
    count = 0
    while total < size:
        recent = list(range(max(0, count - 8), count))
        text = writer.function(count, recent)
        parts.append(text)
        total += len(text) + 1
        count += 1
    last = count - 1
    if stage == "frag":
        body = ("    vec3 c = shade%d(worldPosition, normalize(worldNormal), uv.x, uv.y);\n"
                "    colour = vec4(c + texture(maps[0], uv).rgb, 1.0);\n" % last)
    elif stage == "vert":
        body = ("    vec3 c = shade%d(position, normal, texcoord.x, texcoord.y);\n"
                "    worldNormal = c;\n    uv = texcoord;\n"
                "    gl_Position = transforms[0] * vec4(position, 1.0);\n" % last)
    else:
        body = ("    uint i = gl_GlobalInvocationID.x;\n"
                "    vec3 c = shade%d(values[i].xyz, vec3(0.0, 1.0, 0.0), values[i].w, 1.0);\n"
                "    values[i] = vec4(c, 1.0);\n" % last)
    parts.append("void main()\n{\n" + body + "}\n")
    return "\n".join(parts)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for seed, (name, stage, size) in enumerate(SHADERS):
        with open(os.path.join(out, name), "w") as f:
            f.write(generate(stage, size, seed + 1))


if __name__ == "__main__":
    main()
