// Layout qualifiers from source: where each may stand, the values that
// interface-wide lines record, the driver's limits, and the layout entries
// the binding, location and atomic-counter rules read.
#include "SourceCompile.h"

#include <string>

namespace pxc {
namespace {

class LayoutQualifierChecksTest : public SourceCompileTest {};

TEST_F(LayoutQualifierChecksTest, WhereEachQualifierMayStand) {
  check({
      // Packings: std430 only for buffers.
      {Fragment, std::string(Es310) + "layout(std430) uniform;\n",
       "ERROR: 0:3: std430: can only be used for buffer block or buffer block interface.\n"},
      {Fragment, std::string(Es310) + "layout(std430, row_major) buffer;\n", ""},
      {Fragment, std::string(Es310) + "layout(row_major) uniform float f;\n",
       "ERROR: 0:3: row_major: can only be used for uniform/buffer block, uniform/buffer block "
       "member, or uniform/buffer block interface.\n"},
      // Image formats by image class, one per declaration.
      {Fragment, "#version 430\nlayout(rgba8) uniform iimage2D i;\n",
       "ERROR: 0:2: Layout qualifier 'rgba8' can only be used with <image> uniform variables\n"},
      {Fragment, "#version 430\nlayout(r32i, r32i) uniform iimage2D i;\n",
       "ERROR: 0:2: Only one format layout qualifier may be specified for any image variable "
       "declaration\n"},
      {Fragment, "#version 430\nlayout(r32ui) uniform uimage2D u;\n", ""},
      {Fragment,
       "#version 420\n#extension GL_ARB_shader_image_load_store : enable\n"
       "layout(size1x32) uniform uimage2D u;\n",
       ""},
      {Fragment, "#version 430\nlayout(size1x32) uniform float f;\n",
       "ERROR: 0:2: 'size1x32' : format layout qualifier can only be used with "
       "<image/uimage/iimage> uniform variables\n"},
      // index needs a location.
      {Fragment, "#version 330\nlayout(index = 1) out vec4 c;\n",
       "ERROR: 0:2: 'layout' : location is missing when index is supplied for individual "
       "fragment shader output variable.\n"},
      {Fragment, "#version 330\nlayout(location = 0, index = 1) out vec4 c;\n", ""},
      {Vertex, "#version 330\nlayout(index = 1) out vec4 c;\n",
       "ERROR: 0:2: index: can only be used for individual fragment output variable.\n"},
      // Locations by storage and version.
      {Vertex, "#version 300 es\nlayout(location = 2) in vec4 p;\n", ""},
      {Vertex, "#version 300 es\nlayout(location = 2) out vec4 v;\n",
       "ERROR: 0:2: location layout qualifier id for varyings requires either version 310 or "
       "either the extension GL_EXT_separate_shader_objects\n"},
      {Fragment, std::string(Es310) + "layout(location = 1, binding = 0) uniform atomic_uint c;\n",
       "ERROR: 0:3: location layout qualifier cannot be used for atomic uints uniform\n"},
      {Fragment, "#version 420\nlayout(binding = 1) uniform float f;\n",
       "ERROR: 0:2: invalid use of binding layout qualifier.\n"},
      {Fragment, std::string(Es310) + "layout(origin_upper_left) in vec4 v;\n",
       "ERROR: 0:3: origin_upper_left: can only be used for gl_FragCoord.\n"},
      {Fragment, std::string(Es310) + "layout(offset = 6, binding = 0) uniform atomic_uint c;\n",
       "ERROR: 0:3: offset layout qualifier 6 is not a multiple of 4 (32 bits).\n"},
      // Formats on fragment outputs need the second pixel-local-storage
      // extension and must suit the output's type.
      {Fragment, std::string(Es310) + "layout(rgba8) out vec4 o;\n",
       "ERROR: 0:3: Pixel local storage is not enabled"},
      {Fragment,
       "#version 310 es\n#extension GL_EXT_shader_pixel_local_storage2 : require\n"
       "precision mediump float;\nlayout(r32ui) out vec4 o;\n",
       "ERROR: 0:4: o: Invalid layout id for type.\n"},
  });
}

// component and the xfb_* qualifiers (GLSL 4.40 section 4.4, and
// GL_ARB_enhanced_layouts) are valid desktop GLSL. A component is placed on
// the vertex inputs, the outputs before rasterisation and the fragment
// inputs and outputs; where nothing past the front end would place a
// variable at a component (vertex input and fragment output arrays,
// arrayed stages' block members and inputs) and for every
// transform-feedback capture, a use that keeps the language's rules is
// refused by name instead of being dropped. GLSL ES has none of them.
TEST_F(LayoutQualifierChecksTest, ComponentIsPlacedOrRefusedByName) {
  const std::string Enhanced = "#version 410\n#extension GL_ARB_enhanced_layouts : require\n";
  auto Unsupported = [](int Line) {
    return "ERROR: 0:" + std::to_string(Line) +
           ": 'component' : layout qualifier is not supported by this compiler\n";
  };
  auto Xfb = [](int Line, const char *Name) {
    return "ERROR: 0:" + std::to_string(Line) + ": '" + Name +
           "' : transform-feedback layout qualifiers are not supported by this compiler\n";
  };
  check({
      {Vertex, Enhanced + "layout(location = 0, component = 2) out vec2 v;\n", ""},
      {Vertex, Enhanced + "layout(location = 0, component = 2) out double d;\n", ""},
      {Vertex,
       Enhanced + "layout(location = 0) out vec2 a;\nlayout(location = 0, component = 2) out "
                  "vec2 b;\n",
       ""},
      {Fragment, Enhanced + "layout(location = 0, component = 1) out float f;\n", ""},
      {Fragment, Enhanced + "layout(location = 2, component = 3) in float f;\n", ""},
      {Geometry,
       Enhanced + "layout(points) in;\nlayout(points, max_vertices = 1) out;\n"
                  "layout(location = 1, component = 1) out vec3 g;\n",
       ""},
      {Vertex,
       Enhanced + "layout(location = 0, component = 1) in float a;\nlayout(location = 0) in "
                  "float b;\n",
       ""},
      // Vertex inputs may alias, but those at components of one location
      // are one attribute of one basic type.
      {Vertex,
       Enhanced + "layout(location = 0) in vec4 p;\nlayout(location = 0, component = 1) in "
                  "float a;\n",
       ""},
      {Vertex,
       Enhanced + "layout(location = 0) in float b;\nlayout(location = 0, component = 1) in "
                  "int a;\n",
       "ERROR: 0:4: 'location' : variables sharing the same location must be the same basic type "
       "0\n"},
      {Vertex, Enhanced + "layout(location = 0) in int b;\nlayout(location = 0) in float a;\n", ""},
      {Vertex, Enhanced + "layout(component = 3, location = 1) in float v[4];\n", ""},
      {Vertex, Enhanced + "layout(location = 1, component = 3) out float v[2];\n", ""},
      {Fragment, Enhanced + "layout(location = 1, component = 2) in vec2[2] v;\n", ""},
      {Fragment, Enhanced + "layout(location = 1, component = 2) out vec2 o[2];\n", ""},
      // A vertex input or fragment output array, and a vertex input matrix,
      // take a location per element or column with or without a component.
      {Vertex,
       Enhanced + "layout(location = 0) in vec2 a[2];\nlayout(location = 1, component = 2) in "
                  "vec2 b;\nlayout(location = 2) in mat2 m;\nlayout(location = 3, component = 2) "
                  "in vec2 c;\n",
       ""},
      {Fragment,
       Enhanced + "layout(location = 0) out float f[2];\nlayout(location = 1, component = 1) out "
                  "float g;\n",
       ""},
      // The members of a block between stages lie at their components
      // once one of them has one: then each must be located, none
      // starting among another's words (an array's elements and a
      // matrix's columns take a location each, with their pads, a
      // structure a location for each leaf), as in an arrayed stage's
      // per-vertex or patch block and an array of patch blocks; an arrayed
      // stage's array of its own and a patch array take a location per
      // element.
      {Vertex, Enhanced + "out B {\n  layout(location = 1, component = 2) vec2 m;\n} b;\n", ""},
      {Fragment,
       Enhanced + "in B {\n  layout(location = 1, component = 2) vec2 m;\n"
                  "  layout(location = 1) vec2 n;\n};\n",
       ""},
      // Each element of an array of such blocks takes the locations of
      // one block after the other, which must then hold its words whole.
      {Vertex, Enhanced + "out B {\n  layout(location = 1, component = 2) vec2 m;\n} b[2];\n", ""},
      {Fragment,
       Enhanced + "layout(location = 1) in B {\n  layout(location = 1, component = 1) float k;\n"
                  "  vec3 j;\n} b[3];\n",
       ""},
      {Vertex, Enhanced + "out B {\n  layout(location = 1, component = 2) vec2 m[2];\n} b[2];\n",
       Unsupported(3)},
      // Past the location limit, and within it but past the locations
      // noted element by element.
      {Vertex,
       Enhanced + "out B {\n  layout(location = 1, component = 2) vec2 m;\n} b[100000000];\n",
       "ERROR: 0:3: Maximum supported location is 65535 but required location is from 1 to "
       "100000000 which is out of range.\n"},
      {Vertex, Enhanced + "out B {\n  layout(location = 1, component = 2) vec2 m;\n} b[5000];\n",
       Unsupported(3)},
      // An array of arrays of them lays its elements in order, as an
      // array of as many blocks.
      {Vertex,
       "#version 430\n#extension GL_ARB_enhanced_layouts : require\nout B {\n"
       "  layout(location = 1, component = 2) vec2 m;\n} b[2][2];\n",
       ""},
      {Vertex,
       "#version 430\n#extension GL_ARB_enhanced_layouts : require\nout B {\n"
       "  layout(location = 1, component = 2) vec2 m;\n} b[100][50];\n",
       Unsupported(3)},
      {Vertex,
       "#version 430\n#extension GL_ARB_enhanced_layouts : require\nlayout(location = 3) out "
       "vec4 w;\nout B {\n  layout(location = 1, component = 2) vec2 m;\n} b[2][2];\n",
       "ERROR: 0:5: 'location' : overlapping use of location 3\n"},
      {Vertex, Enhanced + "out B {\n  layout(location = 1, component = 1) float m[2];\n} b;\n", ""},
      {Vertex,
       Enhanced + "out B {\n  layout(location = 1, component = 2) vec2 m;\n"
                  "  layout(location = 2) mat2 q;\n} b;\n",
       ""},
      {Fragment,
       Enhanced + "layout(location = 0) in B {\n  layout(location = 0, component = 3) float m;\n"
                  "  vec3 n[2];\n  flat dmat2 d;\n};\n",
       ""},
      {Vertex,
       Enhanced + "out B {\n  layout(location = 1, component = 2) vec2 m;\n"
                  "  layout(location = 1) vec2 n[2];\n} b;\n",
       Unsupported(3)},
      {Vertex,
       Enhanced + "out B {\n  layout(location = 1, component = 2) vec2 m[2];\n"
                  "  layout(location = 2) float f;\n} b;\n",
       Unsupported(3)},
      {Vertex,
       Enhanced + "struct S { float f; };\nout B {\n  layout(location = 1, component = 2) vec2 m;\n"
                  "  layout(location = 2) S s;\n} b;\n",
       ""},
      {Fragment,
       Enhanced + "struct S { float f; vec2 g; };\nstruct T { S s[2]; mat2 m; };\nin B {\n"
                  "  layout(location = 1) T t;\n  layout(location = 0, component = 1) float a;\n"
                  "  layout(location = 7, component = 3) float k;\n} b[2];\n",
       ""},
      {Vertex,
       Enhanced + "struct S { float f; vec2 g; };\nout B {\n"
                  "  layout(location = 1, component = 2) vec2 m;\n  layout(location = 2) S s;\n"
                  "  layout(location = 3, component = 3) float k;\n} b;\n",
       Unsupported(4) + "ERROR: 0:7: 'location' : overlapping use of location 3\n"},
      {TessControl,
       Enhanced + "layout(vertices = 3) out;\nout B {\n  layout(location = 1, component = 2) "
                  "vec2 m;\n} b[];\n",
       ""},
      {Geometry,
       Enhanced + "layout(points) in;\nlayout(location = 1, component = 2) in vec2 g[];\n", ""},
      {TessEvaluation,
       Enhanced + "layout(triangles) in;\nlayout(location = 1, component = 1) patch in float p;\n",
       ""},
      {TessControl,
       Enhanced + "layout(vertices = 3) out;\npatch out P {\n  layout(location = 1, component = 2) "
                  "vec2 m;\n} p;\n",
       ""},
      {TessControl,
       Enhanced + "layout(vertices = 3) out;\npatch out P {\n  layout(location = 1, component = 2) "
                  "vec2 m;\n} p[2];\n",
       ""},
      {TessEvaluation,
       Enhanced + "layout(triangles) in;\npatch in P {\n  layout(location = 1, component = 2) "
                  "vec2 m[2];\n} p[2];\n",
       Unsupported(4)},
      {Geometry,
       Enhanced + "layout(points) in;\nin B {\n  layout(location = 1, component = 2) vec2 m;\n"
                  "  layout(location = 2) vec2 n[2];\n} b[];\n",
       ""},
      {TessControl,
       Enhanced + "layout(vertices = 3) out;\nout B {\n  layout(location = 1, component = 2) "
                  "vec2 m;\n  layout(location = 2) mat2 q;\n} b[];\n",
       ""},
      {TessEvaluation,
       Enhanced +
           "layout(triangles) in;\nstruct S { float f; };\npatch in P {\n"
           "  layout(location = 1, component = 2) vec2 m;\n  layout(location = 2) S s;\n} p;\n",
       ""},
      {Geometry,
       Enhanced + "layout(points) in;\nstruct S { float f; vec2 g; };\nin B {\n"
                  "  layout(location = 1, component = 2) vec2 m;\n  layout(location = 2) S s[2];\n"
                  "} b[];\n",
       ""},
      {TessControl,
       Enhanced + "layout(vertices = 3) out;\nlayout(location = 1, component = 2) patch out vec2 "
                  "p[2];\n",
       ""},
      {Geometry,
       "#version 430\n#extension GL_ARB_enhanced_layouts : require\nlayout(points) in;\n"
       "layout(location = 1, component = 2) in vec2 g[][2];\n",
       ""},
      {Vertex, Enhanced + "layout(xfb_buffer = 1, xfb_offset = 4) out vec4 v;\n",
       Xfb(3, "xfb_buffer") + Xfb(3, "xfb_offset")},
      {Vertex, Enhanced + "layout(xfb_buffer = 0, xfb_stride = 32) out;\n",
       Xfb(3, "xfb_buffer") + Xfb(3, "xfb_stride")},
      {Vertex,
       Enhanced + "layout(xfb_buffer = 2) out B {\n  layout(xfb_offset = 0) vec4 m;\n} b;\n",
       Xfb(3, "xfb_buffer") + Xfb(4, "xfb_offset")},
      {Vertex, "#version 310 es\nlayout(location = 0, component = 1) out float v;\n",
       "ERROR: 0:2: 'component' : unrecognised layout qualifier id\n"},
  });
}

// The rules a component must keep (GLSL 4.40 section 4.4.1), each row as
// glslangValidator reports it at 4.40, but for uniforms: section 4.4.3
// gives uniform variables only a location, which glslangValidator does not
// check.
TEST_F(LayoutQualifierChecksTest, ComponentKeepsTheLanguagesRules) {
  const std::string Enhanced = "#version 410\n#extension GL_ARB_enhanced_layouts : require\n";
  auto Error = [](int Line, const char *Text) {
    return "ERROR: 0:" + std::to_string(Line) + ": 'component' : " + Text + "\n";
  };
  check({
      {Vertex, "#version 330\nlayout(location = 0, component = 1) in float v;\n",
       Error(2, "layout qualifier does not support in current language version or extensions")},
      {Vertex, Enhanced + "layout(component = 1) out float v;\n",
       Error(3, "must specify 'location' to use 'component'")},
      {Vertex, Enhanced + "layout(location = 1) out B {\n  layout(component = 2) vec2 m;\n} b;\n",
       Error(4, "must specify 'location' to use 'component'")},
      {Vertex, Enhanced + "layout(location = 0, component = 4) out float v;\n",
       Error(3, "component is too large")},
      {Vertex, Enhanced + "layout(location = 0, component = 2) out vec3 v;\n",
       Error(3, "type overflows the available 4 components")},
      {Vertex, Enhanced + "layout(location = 0, component = 0) out dvec3 v;\n",
       Error(3, "type overflows the available 4 components")},
      {Vertex, Enhanced + "layout(location = 0, component = 2) out dvec2 v;\n",
       Error(3, "type overflows the available 4 components")},
      {Vertex, Enhanced + "layout(location = 0, component = 1) out double v;\n",
       Error(3, "doubles cannot start on an odd-numbered component")},
      {Vertex, Enhanced + "layout(location = 0, component = 1) out mat2 v;\n",
       Error(3, "cannot apply to a matrix, structure, or block")},
      {Vertex,
       Enhanced + "struct S { float f; };\nlayout(location = 0, component = 1) out S v[2];\n",
       Error(4, "cannot apply to a matrix, structure, or block")},
      {Vertex, Enhanced + "layout(location = 1, component = 1) out B {\n  vec2 m;\n} b;\n",
       Error(3, "cannot apply to a matrix, structure, or block")},
      {Vertex,
       Enhanced + "#extension GL_ARB_explicit_uniform_location : require\n"
                  "layout(location = 0, component = 2) uniform vec2 u;\n",
       Error(4, "can only be used with shader inputs and outputs")},
      {Vertex, Enhanced + "layout(component = 1) out;\n",
       Error(3, "can only be used with shader inputs and outputs")},
  });
}

// Only a subroutine function keeps a layout on its return type, and only
// its index; parameters take none.
TEST_F(LayoutQualifierChecksTest, FunctionReturnTypesAndParameters) {
  const std::string Head = "#version 400\nsubroutine vec4 Fn();\n";
  check({
      {Fragment,
       Head + "layout(index = 2) subroutine(Fn) vec4 red() { return vec4(1.0); }\n"
              "subroutine uniform Fn pick;\nout vec4 o;\nvoid main() { o = pick(); }\n",
       ""},
      {Fragment, Head + "layout(location = 2) subroutine(Fn) vec4 red() { return vec4(1.0); }\n",
       "ERROR: 0:3: location: invalid use.\n"},
      {Fragment, "#version 400\nlayout(index = 1) vec4 red() { return vec4(1.0); }\n",
       "ERROR: 0:2: invalid using layout qualifier\n"},
      {Fragment, "#version 400\nvoid f(layout(location = 1) float x) { }\n",
       "ERROR: 0:2: invalid qualifier for parameters\n"},
  });
}

// Pixel-local-storage blocks take one format per member that suits its
// type (r32ui by default); with the second extension the fragment outputs
// must all have a format, or none, and only explicit formats leave room
// for pixel local storage.
TEST_F(LayoutQualifierChecksTest, PixelLocalStorageAndFragmentOutputFormats) {
  const std::string Pls = "#version 310 es\n#extension GL_EXT_shader_pixel_local_storage : "
                          "require\nprecision mediump float;\n";
  const std::string Pls2 = "#version 310 es\n#extension GL_EXT_shader_pixel_local_storage2 : "
                           "require\nprecision mediump float;\n";
  const std::string Block = "__pixel_localEXT D { layout(rgba8) highp vec4 c; } pls;\n";
  check({
      {Fragment,
       Pls + "__pixel_localEXT D { layout(rgba8) highp vec4 c; layout(r32f) highp float d; } "
             "pls;\nout vec4 o;\nvoid main() { o = pls.c; }\n",
       ""},
      {Fragment, Pls + "__pixel_localEXT D { highp uint c; } pls;\n", ""},
      {Fragment, Pls + "layout(rgba8) __pixel_localEXT highp vec4 x;\n",
       "ERROR: 0:4: Pixel local storage variables may not be declared outside an interface "
       "block.\n"},
      {Fragment, Pls + "__pixel_localEXT D { highp vec4 c; } pls;\n",
       "ERROR: 0:4: Pixel Local Storage type/layout-qualifier mismatch.\n"},
      {Fragment, Pls + "__pixel_localEXT D { layout(r32ui) highp vec4 c; } pls;\n",
       "ERROR: 0:4: vec4: Invalid layout id for type.\n"
       "ERROR: 0:4: Pixel Local Storage type/layout-qualifier mismatch.\n"},
      {Fragment,
       Pls + "__pixel_local_inEXT A { layout(rgba8) highp vec4 c; } a;\n"
             "__pixel_local_outEXT B { layout(rgba8) highp vec4 c; } b;\n",
       ""},
      {Fragment,
       Pls + "__pixel_local_outEXT A { layout(rgba8) highp vec4 c; } a;\n"
             "__pixel_local_outEXT B { layout(rgba8) highp vec4 c; } b;\n",
       "ERROR: 0:5: multiple output pixel local storage interface blocks found\n"},
      {Fragment, Pls + "__pixel_localEXT D { layout(rgba8) highp vec4 c; } pls[];\n",
       "ERROR: 0:4: unfixed interface block instance array size not supports for this input "
       "interface\n"},
      {Vertex, Pls + Block,
       "ERROR: 0:4: pixel local storage variable invalid in non-fragment shader\n"},
      // Without an extension the qualifier is no keyword.
      {Fragment,
       "#version 310 es\nprecision mediump float;\nlayout(rgba8) __pixel_localEXT D "
       "{ highp vec4 c; } pls;\n",
       "ERROR: 0:3: 'D' : syntax error\n"},
      // Outputs with the second extension.
      {Fragment, Pls2 + "layout(rgba8) out vec4 o;\n" + Block, ""},
      {Fragment, Pls2 + Block + "out vec4 o;\n",
       "ERROR: 0:5: cannot set fragment output qualifier to implementation_defined as pixel "
       "local storage variables are present\n"},
      {Fragment,
       Pls2 + "layout(location = 0, rgba8) out vec4 o;\nlayout(location = 1) out vec4 p;\n",
       "ERROR: 0:5: if any fragment output is set to a format other than implementation_defined, "
       "all must be\n"},
      {Fragment,
       Pls2 + "layout(location = 0) out vec4 o;\nlayout(location = 1, rgba8) out vec4 p;\n",
       "ERROR: 0:5: cannot set fragment output qualifier, existing output is "
       "implementation_defined\n"},
      {Fragment,
       Pls2 + "layout(location = 0, implementation_defined) out vec4 o;\n"
              "layout(location = 1) out vec4 p;\n",
       ""},
  });
}

TEST_F(LayoutQualifierChecksTest, InterfaceWideValues) {
  check({
      {TessControl, std::string(Es320) + "layout(vertices = 33) out;\n",
       "ERROR: 0:3: Vertices count must be between 1 and 32, not 33\n"},
      {TessControl,
       std::string(Es320) + "layout(vertices = 3) out;\nlayout(vertices = 3) out;\n"
                            "layout(vertices = 4) out;\n",
       "ERROR: 0:5: Vertices cannot change previously set layout value\n"},
      {TessEvaluation, std::string(Es320) + "layout(triangles, cw) in;\nlayout(quads) in;\n",
       "ERROR: 0:4: quads: contradicts earlier layout() declaration.\n"},
      {Compute, "#version 310 es\nlayout(local_size_x = 0) in;\n",
       "ERROR: 0:2: cannot declare size smaller than 1.\n"},
      {Compute, "#version 310 es\nlayout(local_size_x = 8) in;\nlayout(local_size_x = 4) in;\n",
       "ERROR: 0:3: cannot redeclare with a different value.\n"},
      // The declared size is the constant gl_WorkGroupSize folds to.
      {Compute,
       "#version 310 es\nlayout(local_size_x = 8, local_size_y = 4) in;\nvoid main() { int "
       "t[gl_WorkGroupSize.xy == uvec2(8u, 4u) ? 1 : -1]; }\n",
       ""},
      {Compute, "#version 310 es\nlayout(local_size_z = 65) in;\n",
       "ERROR: 0:2: cannot declare size larger than the maximum size 64.\n"},
      {Fragment, std::string(Es310) + "layout(local_size_x = 2) in;\n",
       "ERROR: 0:3: local_size_x: can only be used for compute in interface.\n"},
      {Geometry,
       std::string(Es320) + "layout(triangles, invocations = 2) in;\n"
                            "layout(triangles, invocations = 3) in;\n",
       "ERROR: 0:4: 'invocations': redeclaration contradicts original value of '2' declared on "
       "line 3.\n"},
      {Geometry,
       std::string(Es320) + "layout(points, max_vertices = 4) out;\n"
                            "layout(line_strip) out;\n",
       "ERROR: 0:4: line_strip: contradicts earlier layout() declaration.\n"},
      // The back end's output buffer is sized by max_vertices.
      {Geometry, std::string(Es320) + "layout(points, max_vertices = 257) out;\n",
       "ERROR: 0:3: max_vertices 257 exceeds the supported maximum of 256 output vertices\n"},
      {Geometry, std::string(Es320) + "layout(points, max_vertices = 256) out;\n", ""},
      {Fragment, std::string(Es310) + "layout(early_fragment_tests) in;\n", ""},
      {Fragment, "#version 300 es\nlayout(early_fragment_tests) in;\n",
       "ERROR: 0:2: in interface not supported.\n"},
      {Fragment, std::string(Es310) + "flat in;\n",
       "ERROR: 0:3: 'flat' : invalid using varying modifier qualifiers\n"},
      {Vertex, "#version 300 es\nlayout(num_views = 2) in;\n",
       "ERROR: 0:2: in interface not supported without GL_OVR_multiview.\n"},
      {Vertex,
       "#version 300 es\n#extension GL_OVR_multiview : require\nlayout(num_views = 3) in;\n",
       "ERROR: 0:3: number of views(3) is greater than supported(2).\n"},
  });
}

TEST_F(LayoutQualifierChecksTest, RecordedValues) {
  EXPECT_EQ(compile("#version 310 es\nlayout(local_size_x = 8, local_size_z = 2) in;\n", Compute),
            "");
  EXPECT_EQ(Data.state->localSize[0], 8u);
  EXPECT_EQ(Data.state->localSize[2], 2u);
  EXPECT_TRUE(Data.state->localSizeDeclared[0] && !Data.state->localSizeDeclared[1]);

  EXPECT_EQ(compile(std::string(Es320) + "layout(lines_adjacency) in;\n"
                                         "layout(triangle_strip, max_vertices = 6) out;\n",
                    Geometry),
            "");
  EXPECT_EQ(Data.layout.geometryInputVertexCount, 4u);
  EXPECT_EQ(Data.layout.geometryMaxVertices, 6);
  // A later compile starts without them.
  EXPECT_EQ(compile(std::string(Es320) + "void main() { }\n", Fragment), "");
  EXPECT_EQ(Data.layout.geometryMaxVertices, -1);
  EXPECT_EQ(Data.layout.geometryInputPrimitive, 0u);

  EXPECT_EQ(compile(std::string(Es320) + "layout(depth_less) out float gl_FragDepth;\n", Fragment),
            "");
  EXPECT_EQ(Data.state->conservativeDepthMode, 2u);
}

// The interface-wide values of every stage, where the later stages of the
// driver read them.
TEST_F(LayoutQualifierChecksTest, RecordedValuesOfEveryStage) {
  const GLSLStageLayoutValues &L = Data.layout;
  EXPECT_EQ(compile("#version 400\nlayout(isolines, fractional_even_spacing) in;\n"
                    "layout(cw, point_mode) in;\n",
                    TessEvaluation),
            "");
  EXPECT_EQ(L.tessEvalPrimitiveMode, 13u);
  EXPECT_EQ(L.tessEvalSpacing, 15u);
  EXPECT_EQ(L.tessEvalVertexOrder, 17u);
  EXPECT_EQ(L.tessEvalPointMode, 1u);

  EXPECT_EQ(compile("#version 400\nlayout(vertices = 4) out;\n", TessControl), "");
  EXPECT_EQ(L.tessControlVertices, 4u);
  EXPECT_EQ(L.tessControlVerticesDeclared, 1u);

  EXPECT_EQ(compile("#version 400\nlayout(triangles_adjacency, invocations = 3) in;\n"
                    "layout(line_strip, max_vertices = 8) out;\n",
                    Geometry),
            "");
  EXPECT_EQ(L.geometryInputPrimitive, 25u);
  EXPECT_EQ(L.geometryInputVertexCount, 6u);
  EXPECT_EQ(L.geometryInvocations, 3u);
  EXPECT_EQ(L.geometryOutputPrimitive, 32u);
  EXPECT_EQ(L.geometryMaxVertices, 8);

  EXPECT_EQ(compile("#version 300 es\n#extension GL_OVR_multiview : require\n"
                    "layout(num_views = 2) in;\n",
                    Vertex),
            "");
  EXPECT_EQ(L.viewCount, 2);

  EXPECT_EQ(compile(std::string(Es320) + "layout(blend_support_multiply, blend_support_screen) "
                                         "out;\nlayout(early_fragment_tests) in;\n",
                    Fragment),
            "WARNING: 0:3: Interface block type in this shader\n");
  EXPECT_EQ(Data.state->blendSupportMask, 3u);
  EXPECT_EQ(Data.state->earlyFragmentTests, 1u);
  // The next compile starts without them.
  EXPECT_EQ(compile(std::string(Es320) + "void main() { }\n", Fragment), "");
  EXPECT_EQ(Data.state->blendSupportMask, 0u);
  EXPECT_EQ(Data.state->earlyFragmentTests, 0u);
  EXPECT_EQ(L.viewCount, -1);
  EXPECT_EQ(L.tessControlVerticesDeclared, 0u);
}

TEST_F(LayoutQualifierChecksTest, BindingsAndCountersFromSource) {
  const std::string Enhanced = "#version 430\n#extension GL_ARB_enhanced_layouts : require\n";
  check({
      // Sixteen texture units: 12 to 15 fit, 14 to 17 do not.
      {Fragment, std::string(Es310) + "layout(binding = 12) uniform mediump sampler2D s[4];\n", ""},
      {Fragment, std::string(Es310) + "layout(binding = 14) uniform mediump sampler2D s[4];\n",
       "ERROR: 0:3: Valid sampler binding range is [0, 15] but required binding is from 14 to 17 "
       "which is out of range.\n"},
      // Counters take offsets 0 and 4, an array of 3 advances by 12: the
      // fourth declaration starts at 16 and ends at the buffer's end.
      {Fragment,
       std::string(Es310) + "layout(binding = 0) uniform atomic_uint a;\n"
                            "layout(binding = 0) uniform atomic_uint b;\n"
                            "layout(binding = 0) uniform atomic_uint c[2];\n"
                            "layout(binding = 0) uniform atomic_uint d;\n"
                            "layout(binding = 0) uniform atomic_uint e;\n",
       "ERROR: 0:7: Layout offset 20 exceeds Maximum Atomic Counter offset 20.\n"},
      {Fragment,
       std::string(Es310) + "layout(binding = 1, offset = 8) uniform atomic_uint;\n"
                            "layout(binding = 1) uniform atomic_uint trio[3];\n"
                            "layout(binding = 1) uniform atomic_uint last;\n",
       "ERROR: 0:5: Layout offset 20 exceeds Maximum Atomic Counter offset 20.\n"},
      // Block alignments: powers of two, in std140 and std430 blocks only.
      {Fragment, Enhanced + "layout(std140, align = 0) uniform B { vec4 a; };\n",
       "ERROR: 0:3: 'align = 0' : specified alignment must be greater than 0 and a power of 2.\n"},
      {Fragment, Enhanced + "layout(std140, align = 12) uniform B { vec4 a; };\n",
       "ERROR: 0:3: 'align = 12' : specified alignment must be greater than 0 and a power of "
       "2.\n"},
      {Fragment,
       Enhanced + "layout(std140, align = 16) uniform B { vec4 a; layout(align = 64) float b; };\n",
       ""},
      {Fragment, Enhanced + "layout(shared, align = 16) uniform B { vec4 a; };\n",
       "ERROR: 0:3: 'a' : align layout qualifier can only be used with blocks declared with "
       "std140 or std430 layouts.\n"},
      // Byte offsets of uniform and buffer block members (GLSL 4.40 section
      // 4.4.5), named and nameless blocks; a block itself and other
      // variables take none.
      {Compute, Enhanced + "layout(std140) uniform U { float a; layout(offset = 32) float b; };\n",
       ""},
      {Compute,
       Enhanced + "layout(std430) buffer S { layout(offset = 8, align = 16) double d; } s;\n", ""},
      {Compute, "#version 430\nlayout(std140) uniform U { layout(offset = 16) float b; };\n",
       "ERROR: 0:2: 'offset' : layout qualifier does not support in current language version or "
       "extensions\n"},
      {Compute, Enhanced + "layout(std140, offset = 16) uniform U { float b; };\n",
       "ERROR: 0:3: offset layout qualifier can only be used with variable and type "
       "declarations.\n"},
      {Compute, Enhanced + "layout(offset = 4) uniform float u;\n",
       "ERROR: 0:3: offset layout qualifier can only be used for atomic counter.\n"},
      // A type-only declaration of a binding the driver does not have.
      {Fragment, std::string(Es310) + "layout(binding = 5, offset = 4) uniform atomic_uint;\n",
       "ERROR: 0:3: Layout Binding 5 exceeds Maximum Atomic Counter Bindings 2.\n"},
  });
}

// Member offsets against the std140 and std430 rules (OpenGL 4.4 section
// 7.6.2.2; GLSL 4.40 section 4.4.5: an offset is a multiple of the base
// alignment of its member's type and does not lie in a member before it),
// reported where the block is declared.
TEST_F(LayoutQualifierChecksTest, BlockMemberOffsetsFollowTheStandardLayouts) {
  const std::string Enhanced = "#version 430\n#extension GL_ARB_enhanced_layouts : require\n";
  auto Misaligned = [](int Line, int Offset) {
    return "ERROR: 0:" + std::to_string(Line) + ": 'offset = " + std::to_string(Offset) +
           "' : must be a multiple of the member's alignment.\n";
  };
  auto Inside = [](int Line, int Offset) {
    return "ERROR: 0:" + std::to_string(Line) + ": 'offset = " + std::to_string(Offset) +
           "' : cannot lie in previous members.\n";
  };
  const std::string Uniform = Enhanced + "layout(std140) uniform U {\n";
  const std::string Buffer = Enhanced + "layout(std430) buffer S {\n";
  check({
      // Base alignments: a vec3 and a vec4 take 16 bytes, a vec2 8, a dvec3
      // 32; an array or a structure in std140 at least 16, in std430 its
      // element's or largest member's.
      {Compute, Uniform + "float a;\nlayout(offset = 8) vec2 b;\n};\n", ""},
      {Compute, Uniform + "float a;\nlayout(offset = 4) vec2 b;\n};\n", Misaligned(5, 4)},
      // One offset for two declarators: the second lies in the first and is
      // refused, but placed at its offset all the same, so the member after
      // them is not refused as well.
      {Compute, Uniform + "layout(offset = 4) float a, b;\nlayout(offset = 8) float c;\n};\n",
       Inside(4, 4)},
      {Compute, Uniform + "float a;\nlayout(offset = 8) vec3 b;\n};\n", Misaligned(5, 8)},
      {Compute, Buffer + "float a;\nlayout(offset = 16) dvec3 b;\n};\n", Misaligned(5, 16)},
      {Compute, Uniform + "float a;\nlayout(offset = 4) float b[2];\n};\n", Misaligned(5, 4)},
      {Compute, Buffer + "float a;\nlayout(offset = 4) float b[2];\n};\n", ""},
      {Compute,
       Enhanced + "struct T { float x; };\nlayout(std140) uniform U {\nfloat a;\n"
                  "layout(offset = 4) T t;\n};\n",
       Misaligned(6, 4)},
      {Compute,
       Enhanced + "struct T { float x; };\nlayout(std430) buffer S {\nfloat a;\n"
                  "layout(offset = 4) T t;\n};\n",
       ""},
      // A matrix is an array of its columns, or of its rows when row-major:
      // a std430 mat3x2 aligns its vec2 columns at 8, its vec3 rows at 16.
      {Compute, Buffer + "float a;\nlayout(offset = 8) mat3x2 m;\n};\n", ""},
      {Compute, Buffer + "float a;\nlayout(offset = 8, row_major) mat3x2 m;\n};\n",
       Misaligned(5, 8)},
      {Compute,
       Enhanced + "layout(std430, row_major) buffer S {\nfloat a;\nlayout(offset = 8) "
                  "mat3x2 m;\n};\n",
       Misaligned(5, 8)},
      // Sizes: a std140 float[2] takes 32 bytes, a std430 one 8; a std140
      // structure is rounded up to 16 bytes; a mat2 in std140 takes 32.
      {Compute, Uniform + "float a[2];\nlayout(offset = 28) float b;\n};\n", Inside(5, 28)},
      {Compute, Buffer + "float a[2];\nlayout(offset = 8) float b;\n};\n", ""},
      {Compute,
       Enhanced + "struct T { float x; };\nlayout(std140) uniform U {\nT t;\n"
                  "layout(offset = 12) float b;\n};\n",
       Inside(6, 12)},
      {Compute, Uniform + "mat2 m;\nlayout(offset = 28) float b;\n};\n", Inside(5, 28)},
      {Compute, Buffer + "mat2 m;\nlayout(offset = 16) float b;\n};\n", ""},
      // Members after an offset follow on from it, each at its alignment
      // (an align beside raises it): c lies at 32 and ends at 36, d at 64.
      {Compute,
       Uniform + "layout(offset = 16) float a;\nlayout(offset = 32) float c;\n"
                 "layout(offset = 32) float b;\n};\n",
       Inside(6, 32)},
      {Compute,
       Uniform + "layout(offset = 32) float c;\nlayout(align = 64) float d;\n"
                 "layout(offset = 68) float e;\n};\n",
       ""},
      {Compute,
       Uniform + "layout(offset = 32) float c;\nlayout(align = 64) float d;\n"
                 "layout(offset = 64) float e;\n};\n",
       Inside(6, 64)},
      // Named blocks and blocks without an instance name alike; an offset
      // in a shared or packed block (the default) is refused.
      {Compute,
       Enhanced + "layout(std140) uniform U {\nvec4 a;\nlayout(offset = 8) float b;\n} u;\n",
       Inside(5, 8)},
      {Compute, Enhanced + "uniform U {\nfloat a;\nlayout(offset = 16) float b;\n};\n",
       "ERROR: 0:5: 'b' : offset layout qualifier can only be used with blocks declared with "
       "std140 or std430 layouts.\n"},
      {Compute, Enhanced + "layout(packed) buffer S {\nlayout(offset = 16) float b;\n} s;\n",
       "ERROR: 0:4: 'b' : offset layout qualifier can only be used with blocks declared with "
       "std140 or std430 layouts.\n"},
      // A named block's members' own aligns follow the rules of a nameless
      // block's (the block's own align is checked once, at its instance).
      {Compute,
       Enhanced + "layout(std140) uniform U {\nfloat a;\nlayout(align = 12) float b;\n} u;\n",
       "ERROR: 0:5: 'align = 12' : specified alignment must be greater than 0 and a power of "
       "2.\n"},
      {Compute,
       Enhanced +
           "layout(std140, align = 16) uniform U {\nfloat a;\nlayout(align = 24) float b;\n} "
           "u[2];\n",
       "ERROR: 0:5: 'align = 24' : specified alignment must be greater than 0 and a power of "
       "2.\n"},
      {Compute,
       Enhanced + "layout(shared) uniform U {\nfloat a;\nlayout(align = 16) float b;\n} u;\n",
       "ERROR: 0:5: 'b' : align layout qualifier can only be used with blocks declared with std140 "
       "or std430 layouts.\n"},
      {Compute, Enhanced + "layout(std140, align = 12) uniform U {\nfloat a;\n} u;\n",
       "ERROR: 0:5: 'align = 12' : specified alignment must be greater than 0 and a power of "
       "2.\n"},
  });
}

} // namespace
} // namespace pxc
