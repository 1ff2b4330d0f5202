//===- BuiltInFunctionsImage.cpp - Image, sparse and clamp functions ------===//
//
// The image load/store family, the sparse-residency lookups and the
// lod-clamped lookups. Each family is a small table of image kinds or
// sampler groups, expanded into one request per name and parameter list;
// inside a request the overloads follow the table.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/builtins/BuiltInDeclarations.h"

#include <iterator>

namespace pxc {
namespace {
namespace imagefns {

// --- Images ---------------------------------------------------------------

// What an image kind has or needs.
enum : uint8_t {
  // Bits that are OR-ed into ImageKind::Flags. kDesktopOnly, kNeedsCubeArray and kNeedsBuffer
  // decide in DeclareImageFunctions whether a kind is admitted at all. kMultisample routes a kind
  // to the requests with a sampleIdx operand, and kSparseLoad is read by declareSparseImageLoad.
  kMultisample = 1,
  kSparseLoad = 2, // has sparseImageLoadARB
  kDesktopOnly = 4,
  kNeedsCubeArray = 8,
  kNeedsBuffer = 16,
};

// One image kind: its int, uint and float image types, in that order.
struct ImageKind {
  // The index is the T that forEachImage hands out, and it also indexes kImageTexel and
  // kImageScalar. Float stands last so that a type count of 2 yields just the integer images.
  uint32_t Images[3];
  // Kept apart because they can differ: a cube image is addressed with an ivec3, whose third
  // component picks the face, but its size is an ivec2.
  uint32_t Coord, Size;
  uint8_t Flags;
  bool multisample() const { return Flags & kMultisample; }
};

// The enumerators are indices into kImageKinds and ImageKindSet::Has, so a new kind needs its
// table row at the same position. Their order is also the overload order of the requests built by
// forEachImage. ImageKindCount must stay last, since it sizes both arrays and bounds the loops.
enum : unsigned {
  Image2D,
  Image3D,
  ImageCube,
  Image2DArray,
  ImageCubeArray,
  ImageBuffer,
  Image2DMS,
  Image2DMSArray,
  Image1D,
  Image2DRect,
  Image1DArray,
  ImageKindCount
};

// Pastes the suffix onto the three type names in the order ImageKind::Images expects. IMAGES(2D),
// for example, becomes IImage2D, UImage2D, Image2D, all from ty.
#define IMAGES(Suffix)                                                                             \
  { ty::IImage##Suffix, ty::UImage##Suffix, ty::Image##Suffix }
// In declaration order: the kinds of both APIs first, then desktop's own.
constexpr ImageKind kImageKinds[ImageKindCount] = {
    {IMAGES(2D), ty::IVec2, ty::IVec2, kSparseLoad},
    {IMAGES(3D), ty::IVec3, ty::IVec3, kSparseLoad},
    {IMAGES(Cube), ty::IVec3, ty::IVec2, kSparseLoad},
    {IMAGES(2DArray), ty::IVec3, ty::IVec3, kSparseLoad},
    {IMAGES(CubeArray), ty::IVec3, ty::IVec3, kSparseLoad | kNeedsCubeArray},
    {IMAGES(Buffer), ty::Int, ty::Int, kNeedsBuffer},
    {IMAGES(2DMS), ty::IVec2, ty::IVec2, kMultisample | kSparseLoad | kDesktopOnly},
    {IMAGES(2DMSArray), ty::IVec3, ty::IVec3, kMultisample | kSparseLoad | kDesktopOnly},
    {IMAGES(1D), ty::Int, ty::Int, kDesktopOnly},
    {IMAGES(2DRect), ty::IVec2, ty::IVec2, kSparseLoad | kDesktopOnly},
    {IMAGES(1DArray), ty::IVec2, ty::IVec2, kDesktopOnly},
};
#undef IMAGES

// The order of the desktop imageSize, which stands apart from the section.
constexpr unsigned kDesktopImageSizeOrder[] = {
    Image1D,      Image2D,      Image3D,     ImageCube, ImageCubeArray, Image2DRect,
    Image1DArray, Image2DArray, ImageBuffer, Image2DMS, Image2DMSArray,
};

// Loaded and stored texels, and the scalars of the atomics, by image type.
constexpr uint32_t kImageTexel[3] = {ty::IVec4, ty::UVec4, ty::Vec4};
// Indexed like ImageKind::Images: T = 1 pairs an unsigned image with Uint. An atomic uses the same
// entry for its data operand and its return type.
constexpr uint32_t kImageScalar[3] = {ty::Int, ty::Uint, ty::Float};

// The kinds the image section declares in this run.
struct ImageKindSet {
  // Starts all false, so a kind stays out until DeclareImageFunctions sets its entry. The index is
  // the kind enumerator, not a position in some declaration order.
  bool Has[ImageKindCount] = {};
};

// Declares one request if the source names it; AddOverloads fills it.
template <typename Fn>
void declareRequest(BuiltInRun &Run, uint32_t Number, const char *Name,
                    std::initializer_list<const char *> ParameterNames, Fn AddOverloads) {
  // One object stands for one name together with one list of parameter names. A function whose
  // forms differ in their operands therefore goes through declareRequest once per form, with the
  // same Name.
  BuiltInOverloads O(Run, Number, Name, ParameterNames);
  // Leaving here skips the walk over the tables for names that are not wanted. AddOverloads must
  // therefore do nothing but add overloads, because it may not run.
  if (!O.wanted())
    return;
  AddOverloads(O);
  // Has to follow AddOverloads, which supplies the overloads to declare. The request may arrive
  // here empty: on ES no multisample kind is admitted, so the sampleIdx forms add nothing.
  O.declare();
}

// The parameters of one overload, built up when a form has optional
// trailing operands.
struct ParamList {
  // The longest list built here has seven codes: the sparse gradient-offset clamp form with
  // sampler, P, two gradients, offset, lodClamp and texel. A form with more than eight operands
  // needs a larger kMax, since appendIf drops what does not fit without reporting it.
  static constexpr unsigned kMax = 8;
  // Entries from Count upward are uninitialized, so readers must stop at Count as addOverload
  // does.
  ParamTypeCode Codes[kMax];
  unsigned Count = 0;
  ParamList(std::initializer_list<ParamTypeCode> Head) {
    // Goes through appendIf so that the initial operands obey the same bound as the appended ones.
    for (ParamTypeCode C : Head)
      appendIf(true, C);
  }
  // Returns the list itself so that calls can be chained, and the order of the chain is the order
  // of the parameters. With Append false the list is unchanged, which lets one expression serve
  // both the short and the long form.
  ParamList &appendIf(bool Append, ParamTypeCode C) {
    if (Append && Count < kMax)
      Codes[Count++] = C;
    return *this;
  }
};

// Bridges to the pointer-and-count form of add. The callers often pass a temporary ParamList,
// which lives until the end of the full expression and so through the call to add.
void addOverload(BuiltInOverloads &O, uint32_t Ret, const ParamList &L) {
  O.add(Ret, L.Codes, L.Count);
}

// The parameter names of a form with (Longer) or without its optional
// trailing operands.
std::initializer_list<const char *> namesIf(bool Longer, std::initializer_list<const char *> Short,
                                            std::initializer_list<const char *> Long) {
  // Picks between two lists without copying their elements. The arrays behind both belong to the
  // caller's full expression, so the result is good for use directly as an argument of
  // declareRequest but would dangle if kept in a variable for a later statement.
  return Longer ? Long : Short;
}

// Calls F(Kind, TypeIndex) for every image type of the admitted kinds that
// are (or are not) multisampled; TypeIndex 0 int, 1 uint, 2 float.
template <typename Fn>
void forEachImage(const ImageKindSet &Kinds, bool Multisample, unsigned TypeCount, Fn F) {
  // Kinds form the outer loop and types the inner one, so overloads come out as the int, uint and
  // float images of one kind, then those of the next. With all kinds admitted, a TypeCount of 3
  // gives 27 calls for the nine single-sample kinds and 6 for the two multisample kinds.
  for (unsigned K = 0; K < ImageKindCount; ++K) {
    // Multisample kinds are split off because their forms carry a sampleIdx operand, and with it
    // another list of parameter names, so they cannot share a request with the rest.
    if (!Kinds.Has[K] || kImageKinds[K].multisample() != Multisample)
      continue;
    // Types are taken from the front of the int, uint, float order: 2 stops before the float
    // images, 3 includes them.
    for (unsigned T = 0; T < TypeCount; ++T)
      F(kImageKinds[K], T);
  }
}

// Takes the order as a parameter because desktop and ES list the kinds differently. Kinds filters
// that list, so an entry that is not admitted is skipped and the others keep their relative order.
void declareImageSize(BuiltInRun &Run, const unsigned *Order, unsigned Count,
                      const ImageKindSet &Kinds) {
  // Multisample kinds need no request of their own here, because the size query has no sample
  // operand and the parameter list is the same for all kinds.
  declareRequest(Run, bifn::ImageSize, "imageSize", {"image"}, [&](BuiltInOverloads &O) {
    for (unsigned I = 0; I < Count; ++I) {
      const ImageKind &K = kImageKinds[Order[I]];
      // The test goes through Order[I], as Has is indexed by kind. In the desktop order position 0
      // is Image1D, whose entry in Has is number 8.
      if (Kinds.Has[Order[I]])
        for (uint32_t Image : K.Images)
          O.add(K.Size, {Image});
    }
  });
}

// Declares load and store in two requests each, without and with sampleIdx. Both take the texel
// type from kImageTexel, so a uimage2D loads a uvec4 and also stores one.
void declareImageLoadStore(BuiltInRun &Run, const ImageKindSet &Kinds) {
  declareRequest(Run, bifn::ImageLoad, "imageLoad", {"image", "coord"}, [&](BuiltInOverloads &O) {
    forEachImage(Kinds, false, 3, [&](const ImageKind &K, unsigned T) {
      O.add(kImageTexel[T], {K.Images[T], K.Coord});
    });
  });
  // The sample index goes between the coordinate and any data operand; the store, atomic and
  // sparse forms keep the same position.
  declareRequest(Run, bifn::ImageLoad, "imageLoad", {"image", "coord", "sampleIdx"},
                 [&](BuiltInOverloads &O) {
                   forEachImage(Kinds, true, 3, [&](const ImageKind &K, unsigned T) {
                     O.add(kImageTexel[T], {K.Images[T], K.Coord, ty::Int});
                   });
                 });
  declareRequest(Run, bifn::ImageStore, "imageStore", {"image", "coord", "data"},
                 [&](BuiltInOverloads &O) {
                   forEachImage(Kinds, false, 3, [&](const ImageKind &K, unsigned T) {
                     O.add(ty::Void, {K.Images[T], K.Coord, kImageTexel[T]});
                   });
                 });
  declareRequest(Run, bifn::ImageStore, "imageStore", {"image", "coord", "sampleIdx", "data"},
                 [&](BuiltInOverloads &O) {
                   forEachImage(Kinds, true, 3, [&](const ImageKind &K, unsigned T) {
                     O.add(ty::Void, {K.Images[T], K.Coord, ty::Int, kImageTexel[T]});
                   });
                 });
}

// Returns the residency code as an int and hands the texel back through a trailing out parameter.
// The requests carry the same number as imageLoad, so the name and the parameter list tell the two
// apart.
void declareSparseImageLoad(BuiltInRun &Run, const ImageKindSet &Kinds) {
  declareRequest(Run, bifn::ImageLoad, "sparseImageLoadARB", {"image", "coord", "texel"},
                 [&](BuiltInOverloads &O) {
                   forEachImage(Kinds, false, 3, [&](const ImageKind &K, unsigned T) {
                     // Drops the buffer, 1D and 1D array images, which are admitted for plain
                     // loads but have no sparse form. With all other kinds present, six kinds
                     // remain, giving 18 overloads.
                     if (K.Flags & kSparseLoad)
                       O.add(ty::Int, {K.Images[T], K.Coord, paramOut(kImageTexel[T])});
                   });
                 });
  declareRequest(Run, bifn::ImageLoad, "sparseImageLoadARB",
                 {"image", "coord", "sampleIdx", "texel"}, [&](BuiltInOverloads &O) {
                   forEachImage(Kinds, true, 3, [&](const ImageKind &K, unsigned T) {
                     if (K.Flags & kSparseLoad)
                       O.add(ty::Int, {K.Images[T], K.Coord, ty::Int, paramOut(kImageTexel[T])});
                   });
                 });
}

// The atomics of one name: int and uint images, or all three for Exchange.
void declareImageAtomic(BuiltInRun &Run, uint32_t Number, const char *Name, unsigned TypeCount,
                        const ImageKindSet &Kinds) {
  // One scalar type serves as both the data operand and the result. For an iimage2D the overload
  // is int (iimage2D, ivec2, int).
  declareRequest(Run, Number, Name, {"image", "coord", "data"}, [&](BuiltInOverloads &O) {
    forEachImage(Kinds, false, TypeCount, [&](const ImageKind &K, unsigned T) {
      O.add(kImageScalar[T], {K.Images[T], K.Coord, kImageScalar[T]});
    });
  });
  declareRequest(Run, Number, Name, {"image", "coord", "sampleIdx", "data"},
                 [&](BuiltInOverloads &O) {
                   forEachImage(Kinds, true, TypeCount, [&](const ImageKind &K, unsigned T) {
                     O.add(kImageScalar[T], {K.Images[T], K.Coord, ty::Int, kImageScalar[T]});
                   });
                 });
}

// Lists the functions with the common (image, coord, data) shape in a table and handles the
// compare-and-swap apart. All of them cover the kinds the section admitted, with no further filter
// by flag.
void declareImageAtomics(BuiltInRun &Run, const ImageKindSet &Kinds) {
  static const struct {
    uint32_t Number;
    const char *Name;
  } kIntegerAtomics[] = {
      {bifn::ImageAtomicAdd, "imageAtomicAdd"}, {bifn::ImageAtomicMin, "imageAtomicMin"},
      {bifn::ImageAtomicMax, "imageAtomicMax"}, {bifn::ImageAtomicAnd, "imageAtomicAnd"},
      {bifn::ImageAtomicOr, "imageAtomicOr"},   {bifn::ImageAtomicXor, "imageAtomicXor"},
  };
  for (const auto &A : kIntegerAtomics)
    declareImageAtomic(Run, A.Number, A.Name, 2, Kinds);
  // Exchange is the one atomic here that also accepts float images, hence the type count of 3.
  declareImageAtomic(Run, bifn::ImageAtomicExchange, "imageAtomicExchange", 3, Kinds);

  // Written out because of its extra operand: compare comes before data, and both have the scalar
  // type of the image. The type count of 2 keeps float images out.
  declareRequest(
      Run, bifn::ImageAtomicCompSwap, "imageAtomicCompSwap", {"image", "coord", "compare", "data"},
      [&](BuiltInOverloads &O) {
        forEachImage(Kinds, false, 2, [&](const ImageKind &K, unsigned T) {
          O.add(kImageScalar[T], {K.Images[T], K.Coord, kImageScalar[T], kImageScalar[T]});
        });
      });
  declareRequest(
      Run, bifn::ImageAtomicCompSwap, "imageAtomicCompSwap",
      {"image", "coord", "sampleIdx", "compare", "data"}, [&](BuiltInOverloads &O) {
        forEachImage(Kinds, true, 2, [&](const ImageKind &K, unsigned T) {
          O.add(kImageScalar[T], {K.Images[T], K.Coord, ty::Int, kImageScalar[T], kImageScalar[T]});
        });
      });
}

// --- Sampler groups of the sparse and clamp lookups ----------------------

// One sampler group: its float, int and uint samplers (a shadow group has
// one), the coordinate, gradient and offset types.
struct SamplerGroup {
  // The order is float, int, uint, unlike the int, uint, float of ImageKind, and it must match
  // kTexel in forEachSampler. Unused slots hold ty::Invalid and must come last, because the loop
  // over the samplers stops at the first one.
  uint32_t Samplers[3];
  // P includes the array layer and, for shadow groups, the reference value, while Grad covers just
  // the dimensions that are filtered. The 2D array shadow sampler thus has a vec4 P (s, t, layer,
  // reference) but vec2 gradients. The shadow gather groups differ: their P has no reference, and
  // their Grad is Invalid because no gather form reads it.
  uint32_t P, Grad;
  uint32_t Offset; // ty::Invalid: no offset forms
  bool Shadow;
  bool Lod;  // sparse groups: has sparseTextureLodARB
  bool Bias; // has the fragment stage's bias forms
};

// Calls F(Group, Sampler, Texel) for every sampler of the groups that Admit
// accepts; a shadow sampler's texel is a float.
template <typename Admit, typename Fn>
void forEachSampler(const SamplerGroup *Groups, size_t Count, Admit A, Fn F) {
  // Runs parallel to SamplerGroup::Samplers, so slot 1, an integer sampler, yields an ivec4.
  static const uint32_t kTexel[3] = {ty::Vec4, ty::IVec4, ty::UVec4};
  for (size_t I = 0; I < Count; ++I) {
    const SamplerGroup &G = Groups[I];
    // The filter works on whole groups, so the samplers of a group are taken or skipped together.
    if (!A(G))
      continue;
    // The stop at ty::Invalid is what lets a shadow group, with its single sampler, share the
    // table type with the three-sampler groups: it gives one call instead of three.
    for (unsigned S = 0; S < 3 && G.Samplers[S] != ty::Invalid; ++S)
      F(G, G.Samplers[S], G.Shadow ? ty::Float : kTexel[S]);
  }
}

// These predicates serve as the Admit argument of forEachSampler. The combined ones are for forms
// that need two properties at once: the cube group has bias forms but no offset type, so it passes
// hasBias and fails hasOffsetAndBias.
bool anyGroup(const SamplerGroup &) { return true; }
bool hasLod(const SamplerGroup &G) { return G.Lod; }
bool hasOffset(const SamplerGroup &G) { return G.Offset != ty::Invalid; }
bool hasBias(const SamplerGroup &G) { return G.Bias; }
bool hasOffsetAndBias(const SamplerGroup &G) { return hasOffset(G) && G.Bias; }
bool hasOffsetAndLod(const SamplerGroup &G) { return hasOffset(G) && G.Lod; }

// Produces the float, int, uint order that forEachSampler relies on when it pairs samplers with
// texel types.
#define SAMPLERS3(Suffix)                                                                          \
  { ty::Sampler##Suffix, ty::ISampler##Suffix, ty::USampler##Suffix }
// Fills the two remaining slots with ty::Invalid, which ends the sampler loop after the one shadow
// sampler.
#define SAMPLER1(Name)                                                                             \
  { ty::Name, ty::Invalid, ty::Invalid }

// The sparse lookup groups in declaration order.
constexpr SamplerGroup kSparseGroups[] = {
    {SAMPLERS3(2D), ty::Vec2, ty::Vec2, ty::IVec2, false, true, true},
    {SAMPLERS3(3D), ty::Vec3, ty::Vec3, ty::IVec3, false, true, true},
    {SAMPLERS3(Cube), ty::Vec3, ty::Vec3, ty::Invalid, false, true, true},
    {SAMPLER1(Sampler2DShadow), ty::Vec3, ty::Vec2, ty::IVec2, true, true, true},
    {SAMPLER1(SamplerCubeShadow), ty::Vec4, ty::Vec3, ty::Invalid, true, false, true},
    {SAMPLERS3(2DArray), ty::Vec3, ty::Vec2, ty::IVec2, false, true, true},
    {SAMPLERS3(CubeArray), ty::Vec4, ty::Vec3, ty::Invalid, false, true, true},
    {SAMPLER1(Sampler2DArrayShadow), ty::Vec4, ty::Vec2, ty::IVec2, true, false, false},
    {SAMPLERS3(2DRect), ty::Vec2, ty::Vec2, ty::IVec2, false, false, false},
    {SAMPLER1(Sampler2DRectShadow), ty::Vec3, ty::Vec2, ty::IVec2, true, false, false},
};
// The sparse clamp forms cover the groups before the rectangles.
constexpr size_t kSparseClampGroupCount = 8;

// The gather groups reuse the coordinates of the lookups above.
constexpr SamplerGroup kSparseGatherGroups[] = {
    kSparseGroups[0], kSparseGroups[5], kSparseGroups[2], kSparseGroups[6], kSparseGroups[8],
};
// Shadow gathers take the reference apart from the coordinate.
constexpr SamplerGroup kSparseShadowGatherGroups[] = {
    {SAMPLER1(Sampler2DShadow), ty::Vec2, ty::Invalid, ty::IVec2, true, false, false},
    {SAMPLER1(Sampler2DArrayShadow), ty::Vec3, ty::Invalid, ty::IVec2, true, false, false},
    {SAMPLER1(SamplerCubeShadow), ty::Vec3, ty::Invalid, ty::Invalid, true, false, false},
    {SAMPLER1(SamplerCubeArrayShadow), ty::Vec4, ty::Invalid, ty::Invalid, true, false, false},
    {SAMPLER1(Sampler2DRectShadow), ty::Vec2, ty::Invalid, ty::IVec2, true, false, false},
};

// Texel fetches: the operand after the coordinate is an int lod, nothing
// (rectangles) or an int sample (multisample samplers).
struct FetchGroup {
  // Same float, int, uint order as in SamplerGroup. All three slots must be filled, since the
  // fetch loop reads each of them without looking for ty::Invalid.
  uint32_t Samplers[3];
  uint32_t P;
  uint32_t Offset; // ty::Invalid: no sparseTexelFetchOffsetARB
  // Selects the request a group belongs to, as the three cases have different parameter lists. Lod
  // and Sample both put an int after the coordinate but name it differently, which is why they are
  // distinct values.
  enum { Lod, NoLod, Sample } Operand;
};
constexpr FetchGroup kSparseFetchGroups[] = {
    {SAMPLERS3(2D), ty::IVec2, ty::IVec2, FetchGroup::Lod},
    {SAMPLERS3(3D), ty::IVec3, ty::IVec3, FetchGroup::Lod},
    {SAMPLERS3(2DRect), ty::IVec2, ty::IVec2, FetchGroup::NoLod},
    {SAMPLERS3(2DArray), ty::IVec3, ty::IVec2, FetchGroup::Lod},
    {SAMPLERS3(2DMS), ty::IVec2, ty::Invalid, FetchGroup::Sample},
    {SAMPLERS3(2DMSArray), ty::IVec3, ty::Invalid, FetchGroup::Sample},
};

// The clamp lookup groups in declaration order; Bias marks the first
// eleven (all but the 2D array shadow sampler). The 1D shadow coordinate is
// a vec3 (s, unused, reference) as in every other 1D shadow lookup.
constexpr SamplerGroup kClampGroups[] = {
    {SAMPLERS3(1D), ty::Float, ty::Float, ty::Int, false, false, true},
    {SAMPLERS3(2D), ty::Vec2, ty::Vec2, ty::IVec2, false, false, true},
    {SAMPLERS3(3D), ty::Vec3, ty::Vec3, ty::IVec3, false, false, true},
    {SAMPLERS3(Cube), ty::Vec3, ty::Vec3, ty::Invalid, false, false, true},
    {SAMPLER1(Sampler1DShadow), ty::Vec3, ty::Float, ty::Int, true, false, true},
    {SAMPLER1(Sampler2DShadow), ty::Vec3, ty::Vec2, ty::IVec2, true, false, true},
    {SAMPLER1(SamplerCubeShadow), ty::Vec4, ty::Vec3, ty::Invalid, true, false, true},
    {SAMPLERS3(1DArray), ty::Vec2, ty::Float, ty::Int, false, false, true},
    {SAMPLERS3(2DArray), ty::Vec3, ty::Vec2, ty::IVec2, false, false, true},
    {SAMPLERS3(CubeArray), ty::Vec4, ty::Vec3, ty::Invalid, false, false, true},
    {SAMPLER1(Sampler1DArrayShadow), ty::Vec3, ty::Float, ty::Int, true, false, true},
    {SAMPLER1(Sampler2DArrayShadow), ty::Vec4, ty::Vec2, ty::IVec2, true, false, false},
};

#undef SAMPLERS3
#undef SAMPLER1

// --- Sparse lookups -----------------------------------------------------

void declareSparseLookups(BuiltInRun &Run, bool Fragment) {
  // Shorthands for the lambdas below, which capture them by reference. That is sound because
  // declareRequest runs each lambda before it returns.
  const SamplerGroup *G = kSparseGroups;
  const size_t N = std::size(kSparseGroups);
  const uint32_t Id = bifn::SparseTexture;
  // Each sparse form returns the residency code as an int, and the texel becomes an out parameter.
  // The ten groups yield 22 overloads: three for each of the six colour groups and one for each of
  // the four shadow groups.
  declareRequest(Run, Id, "sparseTextureARB", {"sampler", "P", "texel"}, [&](BuiltInOverloads &O) {
    forEachSampler(G, N, anyGroup, [&](const SamplerGroup &S, uint32_t Sampler, uint32_t Texel) {
      O.add(ty::Int, {Sampler, S.P, paramOut(Texel)});
    });
  });
  // Of the shadow groups just the 2D one passes hasLod; the rectangles fail it too, as they have
  // no mipmaps. That leaves 16 overloads.
  declareRequest(
      Run, Id, "sparseTextureLodARB", {"sampler", "P", "lod", "texel"}, [&](BuiltInOverloads &O) {
        forEachSampler(G, N, hasLod, [&](const SamplerGroup &S, uint32_t Sampler, uint32_t Texel) {
          O.add(ty::Int, {Sampler, S.P, ty::Float, paramOut(Texel)});
        });
      });
  // Cube and cube array groups have no offset type and drop out here, as they do in the
  // gradient-offset form below.
  declareRequest(Run, Id, "sparseTextureOffsetARB", {"sampler", "P", "offset", "texel"},
                 [&](BuiltInOverloads &O) {
                   forEachSampler(G, N, hasOffset,
                                  [&](const SamplerGroup &S, uint32_t Sampler, uint32_t Texel) {
                                    O.add(ty::Int, {Sampler, S.P, S.Offset, paramOut(Texel)});
                                  });
                 });
  declareRequest(Run, Id, "sparseTextureGradOffsetARB",
                 {"sampler", "P", "dPdx", "dPdy", "offset", "texel"}, [&](BuiltInOverloads &O) {
                   forEachSampler(
                       G, N, hasOffset,
                       [&](const SamplerGroup &S, uint32_t Sampler, uint32_t Texel) {
                         // For the 2D array sampler this gives vec3 P, vec2 dPdx, vec2 dPdy and
                         // ivec2 offset: neither the gradients nor the offset has a part for the
                         // layer.
                         O.add(ty::Int, {Sampler, S.P, S.Grad, S.Grad, S.Offset, paramOut(Texel)});
                       });
                 });
  declareRequest(Run, Id, "sparseTextureGradARB", {"sampler", "P", "dPdx", "dPdy", "texel"},
                 [&](BuiltInOverloads &O) {
                   forEachSampler(G, N, anyGroup,
                                  [&](const SamplerGroup &S, uint32_t Sampler, uint32_t Texel) {
                                    O.add(ty::Int, {Sampler, S.P, S.Grad, S.Grad, paramOut(Texel)});
                                  });
                 });
  // The cube array shadow sampler is declared by hand because direction and layer already fill its
  // vec4 coordinate. The reference becomes a separate float, for which SamplerGroup has no field.
  declareRequest(
      Run, Id, "sparseTextureARB", {"sampler", "P", "compare", "texel"}, [](BuiltInOverloads &O) {
        O.add(ty::Int, {ty::SamplerCubeArrayShadow, ty::Vec4, ty::Float, paramOut(ty::Float)});
      });
  // What follows needs implicit derivatives and exists in the fragment stage alone. A form meant
  // for all stages has to be declared above this return.
  if (!Fragment)
    return;
  // Bias is an optional trailing operand, so it comes after the out texel and not next to the
  // coordinate. The two 2D array shadow and rectangle shadow groups, like the plain rectangles,
  // are left out by hasBias.
  declareRequest(
      Run, Id, "sparseTextureARB", {"sampler", "P", "texel", "bias"}, [&](BuiltInOverloads &O) {
        forEachSampler(G, N, hasBias, [&](const SamplerGroup &S, uint32_t Sampler, uint32_t Texel) {
          O.add(ty::Int, {Sampler, S.P, paramOut(Texel), ty::Float});
        });
      });
  declareRequest(Run, Id, "sparseTextureOffsetARB", {"sampler", "P", "offset", "texel", "bias"},
                 [&](BuiltInOverloads &O) {
                   forEachSampler(
                       G, N, hasOffsetAndBias,
                       [&](const SamplerGroup &S, uint32_t Sampler, uint32_t Texel) {
                         O.add(ty::Int, {Sampler, S.P, S.Offset, paramOut(Texel), ty::Float});
                       });
                 });
}

void declareSparseFetches(BuiltInRun &Run) {
  // Must stay parallel to FetchGroup::Samplers; there is no shadow case, so no entry is ever
  // replaced by a float.
  static const uint32_t kTexel[3] = {ty::Vec4, ty::IVec4, ty::UVec4};
  // F(Group, Sampler, Texel) for the fetch groups with the given operand.
  auto ForEach = [](int Operand, bool NeedOffset, auto F) {
    // Walks the table once per request and picks the groups by operand. NeedOffset additionally
    // drops groups without an offset type, which the two offset requests ask for.
    for (const FetchGroup &G : kSparseFetchGroups)
      if (G.Operand == Operand && (!NeedOffset || G.Offset != ty::Invalid))
        for (unsigned S = 0; S < 3; ++S)
          F(G, G.Samplers[S], kTexel[S]);
  };
  const uint32_t Id = bifn::SparseTexelFetch;
  declareRequest(
      Run, Id, "sparseTexelFetchARB", {"sampler", "P", "lod", "texel"}, [&](BuiltInOverloads &O) {
        ForEach(FetchGroup::Lod, false, [&](const FetchGroup &G, uint32_t Sampler, uint32_t Texel) {
          O.add(ty::Int, {Sampler, G.P, ty::Int, paramOut(Texel)});
        });
      });
  // Rectangle textures have a single level, so their fetch has no lod, and the texel moves up to
  // the third place.
  declareRequest(Run, Id, "sparseTexelFetchARB", {"sampler", "P", "texel"},
                 [&](BuiltInOverloads &O) {
                   ForEach(FetchGroup::NoLod, false,
                           [&](const FetchGroup &G, uint32_t Sampler, uint32_t Texel) {
                             O.add(ty::Int, {Sampler, G.P, paramOut(Texel)});
                           });
                 });
  // The parameter types have the same shape as in the lod form, but the int is a sample index. It
  // needs its own request so that the parameter is named accordingly.
  declareRequest(Run, Id, "sparseTexelFetchARB", {"sampler", "P", "sample", "texel"},
                 [&](BuiltInOverloads &O) {
                   ForEach(FetchGroup::Sample, false,
                           [&](const FetchGroup &G, uint32_t Sampler, uint32_t Texel) {
                             O.add(ty::Int, {Sampler, G.P, ty::Int, paramOut(Texel)});
                           });
                 });
  // An offset leaves out the layer: for the 2D array samplers P is an ivec3 and the offset an
  // ivec2. With the present table this adds nine overloads, three each for 2D, 3D and 2D array.
  declareRequest(Run, Id, "sparseTexelFetchOffsetARB", {"sampler", "P", "lod", "offset", "texel"},
                 [&](BuiltInOverloads &O) {
                   ForEach(FetchGroup::Lod, true,
                           [&](const FetchGroup &G, uint32_t Sampler, uint32_t Texel) {
                             O.add(ty::Int, {Sampler, G.P, ty::Int, G.Offset, paramOut(Texel)});
                           });
                 });
  declareRequest(Run, Id, "sparseTexelFetchOffsetARB", {"sampler", "P", "offset", "texel"},
                 [&](BuiltInOverloads &O) {
                   ForEach(FetchGroup::NoLod, true,
                           [&](const FetchGroup &G, uint32_t Sampler, uint32_t Texel) {
                             O.add(ty::Int, {Sampler, G.P, G.Offset, paramOut(Texel)});
                           });
                 });
}

void declareSparseLodOffset(BuiltInRun &Run) {
  // 2D, 3D, the 2D shadow sampler (one overload) and 2D array.
  declareRequest(Run, bifn::SparseTexture, "sparseTextureLodOffsetARB",
                 {"sampler", "P", "lod", "offset", "texel"}, [&](BuiltInOverloads &O) {
                   // The two conditions exclude different groups: the cubes fail for lack of an
                   // offset type, the 2D array shadow sampler and the rectangles for lack of a lod
                   // form. Ten overloads remain.
                   forEachSampler(
                       kSparseGroups, std::size(kSparseGroups), hasOffsetAndLod,
                       [&](const SamplerGroup &S, uint32_t Sampler, uint32_t Texel) {
                         O.add(ty::Int, {Sampler, S.P, ty::Float, S.Offset, paramOut(Texel)});
                       });
                 });
}

// Declares the colour gathers first, each without and then with the comp operand, and after them
// the shadow gathers, which take a reference and have no comp.
void declareSparseGathers(BuiltInRun &Run) {
  const SamplerGroup *G = kSparseGatherGroups;
  const size_t N = std::size(kSparseGatherGroups);
  const uint32_t Id = bifn::SparseTexture;
  // Gathers always return four texels, of the sampler's base type.
  auto Texel4 = [](uint32_t Texel) { return Texel == ty::Float ? ty::Vec4 : Texel; };
  // Two requests instead of one, because comp changes the parameter list. The false pass comes
  // first, so the short form is declared ahead of the long one.
  for (bool Comp : {false, true})
    declareRequest(
        Run, Id, "sparseTextureGatherARB",
        namesIf(Comp, {"sampler", "P", "texel"}, {"sampler", "P", "texel", "comp"}),
        [&](BuiltInOverloads &O) {
          forEachSampler(
              G, N, anyGroup, [&](const SamplerGroup &S, uint32_t Sampler, uint32_t Texel) {
                // Comp follows the out texel, matching the names chosen by namesIf. Both must be
                // switched by the same flag, or names and types would no longer line up.
                addOverload(O, ty::Int,
                            ParamList{Sampler, S.P, paramOut(Texel)}.appendIf(Comp, ty::Int));
              });
        });
  for (bool Comp : {false, true})
    declareRequest(
        Run, Id, "sparseTextureGatherOffsetARB",
        namesIf(Comp, {"sampler", "P", "offset", "texel"},
                {"sampler", "P", "offset", "texel", "comp"}),
        [&](BuiltInOverloads &O) {
          forEachSampler(
              G, N, hasOffset, [&](const SamplerGroup &S, uint32_t Sampler, uint32_t Texel) {
                addOverload(
                    O, ty::Int,
                    ParamList{Sampler, S.P, S.Offset, paramOut(Texel)}.appendIf(Comp, ty::Int));
              });
        });
  // Differs from the offset form in taking four offsets, one for each gathered texel, so the
  // offset type is wrapped by paramArray4. The set of groups is the same: 2D, 2D array and
  // rectangle.
  for (bool Comp : {false, true})
    declareRequest(
        Run, Id, "sparseTextureGatherOffsetsARB",
        namesIf(Comp, {"sampler", "P", "offsets", "texel"},
                {"sampler", "P", "offsets", "texel", "comp"}),
        [&](BuiltInOverloads &O) {
          forEachSampler(
              G, N, hasOffset, [&](const SamplerGroup &S, uint32_t Sampler, uint32_t Texel) {
                addOverload(
                    O, ty::Int,
                    ParamList{Sampler, S.P, paramArray4(S.Offset), paramOut(Texel)}.appendIf(
                        Comp, ty::Int));
              });
        });

  // These groups need their own table because in a gather the reference is a separate float. The
  // 2D shadow coordinate is therefore a vec2 here, against the vec3 in kSparseGroups.
  const SamplerGroup *SG = kSparseShadowGatherGroups;
  const size_t SN = std::size(kSparseShadowGatherGroups);
  declareRequest(Run, Id, "sparseTextureGatherARB", {"sampler", "P", "refZ", "texel"},
                 [&](BuiltInOverloads &O) {
                   forEachSampler(
                       SG, SN, anyGroup,
                       [&](const SamplerGroup &S, uint32_t Sampler, uint32_t Texel) {
                         // For a shadow sampler forEachSampler reports a float texel, but a gather
                         // compares four texels. Texel4 widens the out parameter to a vec4.
                         O.add(ty::Int, {Sampler, S.P, ty::Float, paramOut(Texel4(Texel))});
                       });
                 });
  declareRequest(
      Run, Id, "sparseTextureGatherOffsetARB", {"sampler", "P", "refZ", "offset", "texel"},
      [&](BuiltInOverloads &O) {
        forEachSampler(
            SG, SN, hasOffset, [&](const SamplerGroup &S, uint32_t Sampler, uint32_t Texel) {
              O.add(ty::Int, {Sampler, S.P, ty::Float, S.Offset, paramOut(Texel4(Texel))});
            });
      });
  // The reference keeps its place right after the coordinate, ahead of the offsets. The two cube
  // samplers have no offset type, which leaves three overloads.
  declareRequest(Run, Id, "sparseTextureGatherOffsetsARB",
                 {"sampler", "P", "refZ", "offsets", "texel"}, [&](BuiltInOverloads &O) {
                   forEachSampler(SG, SN, hasOffset,
                                  [&](const SamplerGroup &S, uint32_t Sampler, uint32_t Texel) {
                                    O.add(ty::Int, {Sampler, S.P, ty::Float, paramArray4(S.Offset),
                                                    paramOut(Texel4(Texel))});
                                  });
                 });
}

// --- Clamp lookups ------------------------------------------------------

// The lod-clamped lookups of one family: Sparse selects the residency forms
// (number, names and the out texel) over the groups G[0..N).
void declareClampLookups(BuiltInRun &Run, bool Sparse, const SamplerGroup *G, size_t N) {
  const uint32_t Id = Sparse ? bifn::SparseTexture : bifn::TextureLookup;
  // The residency forms return the code and write the texel last.
  auto Add = [Sparse](BuiltInOverloads &O, uint32_t Texel,
                      std::initializer_list<ParamTypeCode> Operands, bool Bias) {
    // Fixes the operand order for all clamp forms: the given operands, then the out texel, then
    // the bias. For sampler2D with bias, the plain form is vec4 (sampler2D, vec2, float, float),
    // and the sparse form is int (sampler2D, vec2, float, out vec4, float).
    ParamList L(Operands);
    L.appendIf(Sparse, paramOut(Texel)).appendIf(Bias, ty::Float);
    // The plain forms return the texel itself, so a shadow lookup returns a float there and an int
    // code in the residency family.
    addOverload(O, Sparse ? ty::Int : Texel, L);
  };
  const char *Clamp = Sparse ? "sparseTextureClampARB" : "textureClampARB";
  const char *GradClamp = Sparse ? "sparseTextureGradClampARB" : "textureGradClampARB";
  const char *OffsetClamp = Sparse ? "sparseTextureOffsetClampARB" : "textureOffsetClampARB";
  const char *GradOffsetClamp =
      Sparse ? "sparseTextureGradOffsetClampARB" : "textureGradOffsetClampARB";

  // In each namesIf call of this function the short list belongs to the plain family and the long
  // one adds texel. Its place in the names must agree with where Add puts the out parameter.
  declareRequest(
      Run, Id, Clamp,
      namesIf(Sparse, {"sampler", "P", "lodClamp"}, {"sampler", "P", "lodClamp", "texel"}),
      [&](BuiltInOverloads &O) {
        forEachSampler(G, N, anyGroup,
                       [&](const SamplerGroup &S, uint32_t Sampler, uint32_t Texel) {
                         Add(O, Texel, {Sampler, S.P, ty::Float}, false);
                       });
      });
  declareRequest(Run, Id, GradClamp,
                 namesIf(Sparse, {"sampler", "P", "dPdx", "dPdy", "lodClamp"},
                         {"sampler", "P", "dPdx", "dPdy", "lodClamp", "texel"}),
                 [&](BuiltInOverloads &O) {
                   forEachSampler(G, N, anyGroup,
                                  [&](const SamplerGroup &S, uint32_t Sampler, uint32_t Texel) {
                                    Add(O, Texel, {Sampler, S.P, S.Grad, S.Grad, ty::Float}, false);
                                  });
                 });
  // The clamp follows the offset, and the later operands come after it. Groups without an offset
  // type are skipped, which here means the cube samplers.
  declareRequest(Run, Id, OffsetClamp,
                 namesIf(Sparse, {"sampler", "P", "offset", "lodClamp"},
                         {"sampler", "P", "offset", "lodClamp", "texel"}),
                 [&](BuiltInOverloads &O) {
                   forEachSampler(G, N, hasOffset,
                                  [&](const SamplerGroup &S, uint32_t Sampler, uint32_t Texel) {
                                    Add(O, Texel, {Sampler, S.P, S.Offset, ty::Float}, false);
                                  });
                 });
  // The longest form of the family: with Sparse it fills seven of the eight places in ParamList.
  declareRequest(Run, Id, GradOffsetClamp,
                 namesIf(Sparse, {"sampler", "P", "dPdx", "dPdy", "offset", "lodClamp"},
                         {"sampler", "P", "dPdx", "dPdy", "offset", "lodClamp", "texel"}),
                 [&](BuiltInOverloads &O) {
                   forEachSampler(
                       G, N, hasOffset,
                       [&](const SamplerGroup &S, uint32_t Sampler, uint32_t Texel) {
                         Add(O, Texel, {Sampler, S.P, S.Grad, S.Grad, S.Offset, ty::Float}, false);
                       });
                 });

  // The residency family puts its compare form before the bias forms, the
  // plain family after them.
  auto Compare = [&] {
    // Kept in a lambda because it is declared at one of two points, depending on Sparse. The two
    // floats after the coordinate are the reference and the lod clamp, in that order.
    declareRequest(
        Run, Id, Clamp,
        namesIf(Sparse, {"sampler", "P", "compare", "lodClamp"},
                {"sampler", "P", "compare", "lodClamp", "texel"}),
        [&](BuiltInOverloads &O) {
          Add(O, ty::Float, {ty::SamplerCubeArrayShadow, ty::Vec4, ty::Float, ty::Float}, false);
        });
  };
  // Exactly one of this test and its counterpart at the end of the function holds, so the compare
  // form is declared once per family.
  if (Sparse)
    Compare();
  // The fragment stage bias forms.
  declareRequest(Run, Id, Clamp,
                 namesIf(Sparse, {"sampler", "P", "lodClamp", "bias"},
                         {"sampler", "P", "lodClamp", "texel", "bias"}),
                 [&](BuiltInOverloads &O) {
                   // No stage test is needed here, because DeclareClampFunctions returns early
                   // outside the fragment stage. A caller for other stages would have to keep
                   // these bias forms out.
                   forEachSampler(G, N, hasBias,
                                  [&](const SamplerGroup &S, uint32_t Sampler, uint32_t Texel) {
                                    Add(O, Texel, {Sampler, S.P, ty::Float}, true);
                                  });
                 });
  declareRequest(Run, Id, OffsetClamp,
                 namesIf(Sparse, {"sampler", "P", "offset", "lodClamp", "bias"},
                         {"sampler", "P", "offset", "lodClamp", "texel", "bias"}),
                 [&](BuiltInOverloads &O) {
                   // The 2D array shadow sampler has an offset type but no bias, so it appears in
                   // the offset clamp form above and not in this one.
                   forEachSampler(G, N, hasOffsetAndBias,
                                  [&](const SamplerGroup &S, uint32_t Sampler, uint32_t Texel) {
                                    Add(O, Texel, {Sampler, S.P, S.Offset, ty::Float}, true);
                                  });
                 });
  if (!Sparse)
    Compare();
}

} // namespace imagefns
} // namespace

using namespace imagefns;

// Runs the image requests in a fixed sequence of guards and declarations. The desktop size query
// comes first under its own guard, then the load/store section with its admitted kinds, and last
// the sample count query.
void DeclareImageFunctions(BuiltInRun &Run) {
  const bool ES = Run.isES();
  ImageKindSet All;
  for (bool &Has : All.Has)
    Has = true;
  // Uses the full set, so on desktop the size overloads do not depend on the cube array and buffer
  // guards that restrict the section below.
  if (!ES && Run.available(GLSLFeature::ImageSize, {EXT_ARB_shader_image_size}))
    declareImageSize(Run, kDesktopImageSizeOrder, std::size(kDesktopImageSizeOrder), All);

  // The kind guards first, so that the section's own guard is the feature
  // its symbols record.
  const bool CubeArray =
      Run.available(GLSLFeature::CubeArraySamplers,
                    {EXT_ARB_texture_cube_map_array, EXT_EXT_texture_cube_map_array,
                     EXT_OES_texture_cube_map_array});
  const bool Buffer =
      Run.available(GLSLFeature::BufferSamplers, {EXT_EXT_texture_buffer, EXT_OES_texture_buffer});
  if (Run.available(GLSLFeature::ImageLoadStore, {EXT_ARB_shader_image_load_store})) {
    ImageKindSet Kinds;
    for (unsigned K = 0; K < ImageKindCount; ++K) {
      const ImageKind &Kind = kImageKinds[K];
      // A kind is admitted if none of its requirements fails. On ES with cube arrays but without
      // buffer textures, this leaves 2D, 3D, cube, 2D array and cube array; the buffer kind and
      // the five desktop kinds are out.
      Kinds.Has[K] = !(ES && (Kind.Flags & kDesktopOnly)) &&
                     (CubeArray || !(Kind.Flags & kNeedsCubeArray)) &&
                     (Buffer || !(Kind.Flags & kNeedsBuffer));
    }
    // On ES the size query belongs to the section and obeys its kind set. Desktop is excluded here
    // because it has its own declaration above.
    if (ES) {
      static const unsigned kOrder[] = {Image2D,      Image3D,        ImageCube,
                                        Image2DArray, ImageCubeArray, ImageBuffer};
      declareImageSize(Run, kOrder, std::size(kOrder), Kinds);
    }
    declareImageLoadStore(Run, Kinds);
    // Asked after load and store have been declared, following the rule above that a guard belongs
    // directly before the symbols it covers. The atomics guard comes after this for the same
    // reason.
    if (Run.available(GLSLFeature::ExtensionOnly, {EXT_ARB_sparse_texture2}))
      declareSparseImageLoad(Run, Kinds);
    if (Run.available(GLSLFeature::ImageAtomics,
                      {EXT_OES_shader_image_atomic, EXT_ARB_shader_image_load_store}))
      declareImageAtomics(Run, Kinds);
  }

  // Stands outside the load/store section because it has its own guard. It needs no kind set: both
  // multisample kinds require nothing beyond desktop, which the condition has already established.
  if (!ES && Run.available(GLSLFeature::TextureSamples, {EXT_ARB_shader_texture_image_samples}))
    declareRequest(Run, bifn::ImageSamples, "imageSamples", {"image"}, [](BuiltInOverloads &O) {
      for (unsigned K : {Image2DMS, Image2DMSArray})
        for (uint32_t Image : kImageKinds[K].Images)
          O.add(ty::Int, {Image});
    });
}

// The whole family hangs on one extension. The lod-offset form is declared apart from the other
// lookups, after the fetches, to keep the declaration order.
void DeclareSparseFunctions(BuiltInRun &Run) {
  if (!Run.available(GLSLFeature::ExtensionOnly, {EXT_ARB_sparse_texture2}))
    return;
  declareSparseLookups(Run, Run.stage == BIS_Fragment);
  declareSparseFetches(Run);
  declareSparseLodOffset(Run);
  declareSparseGathers(Run);
  // Interprets the int code that the other sparse functions return and turns it into a bool.
  declareRequest(Run, bifn::SparseTexelsResident, "sparseTexelsResidentARB", {"code"},
                 [](BuiltInOverloads &O) { O.add(ty::Bool, {ty::Int}); });
}

// The clamp forms belong to the fragment stage. The stage is tested first, so in other stages the
// extension is not even queried.
void DeclareClampFunctions(BuiltInRun &Run) {
  if (Run.stage != BIS_Fragment ||
      !Run.available(GLSLFeature::ExtensionOnly, {EXT_ARB_sparse_texture_clamp}))
    return;
  // The residency forms combine both extensions and therefore need the second guard. The count of
  // eight cuts kSparseGroups off before the two rectangle groups, which have no clamp forms.
  if (Run.available(GLSLFeature::ExtensionOnly, {EXT_ARB_sparse_texture2}))
    declareClampLookups(Run, true, kSparseGroups, kSparseClampGroupCount);
  declareClampLookups(Run, false, kClampGroups, std::size(kClampGroups));
}

} // namespace pxc
