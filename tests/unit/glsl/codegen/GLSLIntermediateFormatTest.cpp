//===- GLSLIntermediateFormatTest.cpp - The intermediate's module part ----===//
//
// Compiles that write the module part of the intermediate and compiles that
// read it back: the image's sections (through a small decoder of its own),
// the round trip to the same module before the writer with the same records
// and resource entries, the cases in which no image is read or written, and
// damaged images, each of which fails the compile cleanly and stores
// nothing.
//
//===----------------------------------------------------------------------===//
#include "GLSLRoadFixture.h"

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/GLSLIntermediateFormat.h"
#include "glsl/codegen/ProgramResources.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/driver/DriverSettingDefaults.h"
#include "glsl_compiler.h"

#include "llvm/Bitcode/BitcodeReader.h"
#include "llvm/Bitcode/BitcodeWriter.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/xxhash.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>

using namespace llvm;

namespace pxc {
// Named, not anonymous: the unity build joins this file with others.
namespace intermediate_format_test {

constexpr uint32_t Vertex = 0, Fragment = 1, Compute = 2, Geometry = 3, TessControl = 4,
                   TessEvaluation = 5;

const char *const VertexShader = R"(#version 430
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
layout(std140, binding = 0) uniform Camera { mat4 viewProjection; vec4 eye; } camera;
uniform mat4 model;
out vec3 worldNormal;
out vec2 texCoord;
out float distanceToEye;
void main() {
  vec4 world = model * vec4(position, 1.0);
  worldNormal = mat3(model) * normal;
  texCoord = uv;
  distanceToEye = length(camera.eye.xyz - world.xyz);
  gl_Position = camera.viewProjection * world;
}
)";

const char *const FragmentShader = R"(#version 430
in vec3 worldNormal;
in vec2 texCoord;
layout(binding = 0) uniform sampler2D albedo;
struct Light { vec4 direction; vec4 colour; };
layout(std140, binding = 1) uniform Lights { Light lights[4]; int count; };
layout(location = 0) out vec4 colour;
void main() {
  vec3 n = normalize(worldNormal);
  vec3 sum = vec3(0.05);
  for (int i = 0; i < count; ++i)
    sum += max(dot(n, -lights[i].direction.xyz), 0.0) * lights[i].colour.rgb;
  colour = vec4(sum, 1.0) * texture(albedo, texCoord);
}
)";

const char *const ComputeShader = R"(#version 430
layout(local_size_x = 64) in;
layout(std430, binding = 0) buffer Input { float values[]; } source;
layout(std430, binding = 1) buffer Output { float sums[]; } target;
shared float partial[64];
void main() {
  uint i = gl_GlobalInvocationID.x;
  partial[gl_LocalInvocationIndex] = source.values[i];
  barrier();
  if (gl_LocalInvocationIndex == 0u) {
    float total = 0.0;
    for (int k = 0; k < 64; ++k)
      total += partial[k];
    target.sums[gl_WorkGroupID.x] = total;
  }
}
)";

const char *const GeometryShader = R"(#version 430
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
in vec3 worldNormal[];
out vec3 normal;
uniform int layer;
void main() {
  for (int i = 0; i < 3; ++i) {
    gl_Layer = layer;
    normal = worldNormal[i];
    gl_Position = gl_in[i].gl_Position;
    EmitVertex();
  }
  EndPrimitive();
}
)";

// Structs within a struct, with samplers: linked resource entries and the
// sampler container's records.
const char *const NestedStructShader = R"(#version 310 es
precision highp float;
struct Surface { vec4 tint; mediump sampler2D map; };
struct Material { float gloss; Surface base; Surface detail; };
uniform Material material;
in vec2 uv;
layout(location = 0) out vec4 colour;
vec4 shade(Surface s) { return texture(s.map, uv) * s.tint; }
void main() { colour = (shade(material.base) + shade(material.detail)) * material.gloss; }
)";

struct Shader {
  const char *name;
  const char *source;
  uint32_t stage;
};

const Shader RealisticShaders[] = {{"vertex", VertexShader, Vertex},
                                   {"fragment", FragmentShader, Fragment},
                                   {"compute", ComputeShader, Compute},
                                   {"geometry", GeometryShader, Geometry},
                                   {"nested structs", NestedStructShader, Fragment}};

uint32_t wordAt(const std::vector<uint8_t> &B, size_t At) {
  return uint32_t(B[At]) | uint32_t(B[At + 1]) << 8 | uint32_t(B[At + 2]) << 16 |
         uint32_t(B[At + 3]) << 24;
}
// B with the check word of its bytes from At on appended.
std::vector<uint8_t> withCheckWord(std::vector<uint8_t> B, size_t At) {
  uint64_t Check = xxHash64(ArrayRef<uint8_t>(B.data() + At, B.size() - At));
  for (int I = 0; I < 8; ++I)
    B.push_back(uint8_t(Check >> (8 * I)));
  return B;
}
uint16_t halfAt(const std::vector<uint8_t> &B, size_t At) {
  return uint16_t(B[At] | B[At + 1] << 8);
}
void putHalf(std::vector<uint8_t> &B, size_t At, uint16_t V) {
  B[At] = uint8_t(V);
  B[At + 1] = uint8_t(V >> 8);
}

// Where the sections and some fields of an image lie, as the test's own
// decoder of sections 1 to 4 finds them.
struct ImageMap {
  bool ok = false;
  uint32_t declared = 0;
  uint32_t factFlags = 0;
  size_t plsCounts = 0;  // the two u16 counts
  size_t entries = 0;    // section 2's count
  size_t firstEntry = 0; // 0 without entries
  size_t firstMember = 0;
  size_t variableRecords = 0;
  size_t firstKey = 0;
  size_t memberNumber = 0;     // of the first record with a resource member
  size_t memberRecordPair = 0; // of the first record with member records
  size_t otherRecords = 0;
  size_t bitcode = 0;
  size_t checkWord = 0;     // the last 8 bytes: the bitcode's xxHash64
  std::vector<size_t> cuts; // offsets inside items and at their ends
  std::vector<std::string> keys;
};

struct Decoder {
  const std::vector<uint8_t> &b;
  size_t at = 0;
  bool fits(size_t N) const { return at + N <= b.size(); }
  uint32_t u32() {
    uint32_t V = fits(4) ? wordAt(b, at) : 0;
    at += 4;
    return V;
  }
  uint16_t u16() {
    uint16_t V = fits(2) ? halfAt(b, at) : 0;
    at += 2;
    return V;
  }
};

bool decodeRecord(Decoder &D, ImageMap &Map) {
  D.at += 58;
  if (!D.fits(3))
    return false;
  bool HasSymbol = D.b[D.at + 1], HasResource = D.b[D.at + 2];
  D.at += 3;
  if (HasSymbol)
    D.at += 9;
  if (HasResource) {
    if (!Map.memberNumber)
      Map.memberNumber = D.at;
    D.at += 2;
  }
  uint16_t Members = D.u16();
  if (Members && !Map.memberRecordPair)
    Map.memberRecordPair = D.at;
  D.at += 4 * size_t(Members);
  Map.cuts.push_back(D.at - 1);
  return D.fits(0);
}

ImageMap decodeImage(const std::vector<uint8_t> &B) {
  ImageMap Map;
  Decoder D{B};
  if (D.u32() != 257)
    return Map;
  Map.declared = D.u32();
  D.at += 16 * size_t(Map.declared);
  Map.factFlags = D.u32();
  Map.plsCounts = D.at;
  uint16_t Out = D.u16(), In = D.u16();
  D.at += 32 * size_t(Out + In) + 2;
  Map.entries = D.at;
  uint16_t Entries = D.u16();
  for (uint16_t E = 0; E < Entries; ++E) {
    if (!D.fits(160))
      return Map;
    size_t Entry = D.at;
    if (!Map.firstEntry)
      Map.firstEntry = Entry;
    Map.cuts.push_back(Entry + 80);
    uint32_t Arrays = wordAt(B, Entry + 36), Layouts = wordAt(B, Entry + 48),
             Members = wordAt(B, Entry + 88);
    D.at += 160 + 12 * size_t(Layouts) + 4 * size_t(Arrays);
    for (uint32_t M = 0; M < Members; ++M) {
      if (!D.fits(136))
        return Map;
      if (!Map.firstMember)
        Map.firstMember = D.at;
      Map.cuts.push_back(D.at + 100);
      uint32_t MArrays = wordAt(B, D.at + 36), MLayouts = wordAt(B, D.at + 48);
      D.at += 136 + 12 * size_t(MLayouts) + 4 * size_t(MArrays);
    }
    Map.cuts.push_back(D.at);
  }
  Map.variableRecords = D.at;
  uint16_t Records = D.u16();
  for (uint16_t R = 0; R < Records; ++R) {
    if (!Map.firstKey)
      Map.firstKey = D.at;
    uint16_t L = D.u16();
    if (!D.fits(L))
      return Map;
    Map.keys.emplace_back(reinterpret_cast<const char *>(&B[D.at]), L);
    D.at += L + 2;
    if (!decodeRecord(D, Map))
      return Map;
  }
  Map.otherRecords = D.at;
  uint16_t Others = D.u16();
  for (uint16_t R = 0; R < Others; ++R) {
    uint16_t L = D.u16();
    D.at += L;
    if (!decodeRecord(D, Map))
      return Map;
  }
  Map.bitcode = D.at;
  if (!D.fits(12) || B[D.at] != 'B' || B[D.at + 1] != 'C')
    return Map;
  Map.checkWord = B.size() - 8;
  uint64_t Check = uint64_t(wordAt(B, Map.checkWord)) | uint64_t(wordAt(B, Map.checkWord + 4))
                                                            << 32;
  Map.ok = Check == xxHash64(ArrayRef<uint8_t>(&B[Map.bitcode], Map.checkWord - Map.bitcode));
  return Map;
}

// The module text with the numbered forms of the compiler's declarations
// ("VEM::LoadWithOffset.3") numbered by first appearance: the passes after
// the intermediate make such declarations with LLVM's unique names, whose
// counter the bitcode does not keep.
std::string withDeclarationsRenumbered(const std::string &Text) {
  std::regex Name(R"re(@"(VEM::[A-Za-z_]+)(\.[0-9]+)?")re");
  std::map<std::string, std::string> Renamed;
  std::map<std::string, unsigned> PerBase;
  std::string Out;
  auto Last = Text.cbegin();
  for (std::sregex_iterator It(Text.begin(), Text.end(), Name), End; It != End; ++It) {
    const std::smatch &M = *It;
    std::string Full = M.str(0);
    auto Found = Renamed.find(Full);
    if (Found == Renamed.end())
      Found = Renamed.emplace(Full, M.str(1) + "#" + std::to_string(PerBase[M.str(1)]++)).first;
    Out.append(Last, M[0].first);
    Out += Found->second;
    Last = M[0].second;
  }
  Out.append(Last, Text.cend());
  return Out;
}

// What a compile's records and entries hold, flag 0x80 aside, as text.
std::string describeRecords(const GLSLModuleResult *Result) {
  std::ostringstream Out;
  const TranslatedSymbolInfo &Info = *Result->translation->symbolInfo;
  for (const auto *Map : {&Info.variableRecords, &Info.otherRecords})
    for (const auto &[Key, R] : *Map) {
      Out << Key << ' ' << R->symbolId << ' ' << (R->flags & ~0x80u) << ' ' << R->parentSymbolId
          << ' ' << R->memberIndex << ' ' << R->elementIndex << ' ' << R->depth << ' '
          << R->slotOffset << ' ' << R->slotCount << ' ' << R->elementSlots << ' ' << R->totalSlots
          << ' ' << R->strideSlots << ' ' << R->columnSlots << ' ' << R->arrayCount << ' '
          << R->registerOffset << ' ' << R->builtinSlot << ' ' << R->driverWord0 << ' '
          << R->memberOrdinal << ' ' << R->driverFlags << ' ' << R->componentMask << ' '
          << R->registerType << ' ' << (R->symbol != nullptr) << ' '
          << (R->symbol ? R->symbol->type.typeSpecifier : 0) << ' '
          << (R->resourceEntry ? R->resourceEntry->symbolId : 0) << " [";
      for (const auto &[Index, Member] : R->memberRecords)
        Out << Index << ':' << Member->symbolId << ' ';
      Out << "]\n";
    }
  // Entries in the order of their text: the image keeps them by symbol id
  // and struct, not in list order.
  std::vector<std::string> Entries;
  for (const ProgramResource *E = Result->translation->programInfo.programResources; E;
       E = E->next) {
    std::ostringstream Out;
    Out << "entry " << E->symbolId << ' ' << E->storageQualifier << ' ' << E->flags << ' '
        << E->slotCount << ' ' << E->memberSlotTotal << ' ' << E->type.type.typeSpecifier << ' '
        << E->type.type.structId << ' ' << E->type.type.layoutEntryCount << '\n';
    for (uint32_t M = 0; M < E->memberCount; ++M) {
      const ProgramResourceMember &P = E->members[M];
      Out << "  member " << P.symbolId << ' ' << P.flags << ' ' << P.totalSlots << ' '
          << P.offsetInParent << ' ' << P.slotCount << ' ' << P.arraySlots << ' ' << P.strideSlots
          << ' ' << P.arraySize << ' ' << P.componentMask << ' ' << P.type.type.typeSpecifier << ' '
          << P.type.type.arrayDimensionCount << ' ' << (P.structEntry ? P.structEntry->symbolId : 0)
          << ' ' << (P.structEntry ? P.structEntry->type.type.structId : 0) << '\n';
    }
    Entries.push_back(Out.str());
  }
  std::sort(Entries.begin(), Entries.end());
  for (const std::string &E : Entries)
    Out << E;
  return Out.str();
}

class GLSLIntermediateFormat : public GLSLRoadFixture {
protected:
  // The driver's settings a real driver gives (bindings, patch size).
  void SetUp() override {
    GLSLRoadFixture::SetUp();
    SetDefaultDriverSettings(Data.driverWords);
    Data.driverWords[GLSL_DRIVER_OUTPUT_PATCH_SIZE] = 3;
    Data.driverWords[GLSL_DRIVER_GEOMETRY_INPUT_INDEX_LIMIT] = 6;
    SetDriverDefaultPrecisions(Data);
  }
  // The module part of the state's intermediate.
  std::vector<uint8_t> modulePart() const {
    const GLSLIntermediate *I = Data.state->intermediate;
    if (!I || !I->moduleBytes)
      return {};
    return std::vector<uint8_t>(I->moduleBytes, I->moduleBytes + I->moduleSize);
  }
  // Replaces the state's module part by Bytes.
  void supplyModulePart(const std::vector<uint8_t> &Bytes) {
    GLSLIntermediate *I = Data.state->intermediate;
    ASSERT_NE(I, nullptr);
    std::free(I->moduleBytes);
    I->moduleBytes = static_cast<uint8_t *>(std::malloc(Bytes.size() + 1));
    std::memcpy(I->moduleBytes, Bytes.data(), Bytes.size());
    I->moduleSize = Bytes.size();
  }
};

TEST_F(GLSLIntermediateFormat, RoundTripGivesTheSameModuleRecordsAndEntries) {
  for (const Shader &S : RealisticShaders) {
    SCOPED_TRACE(S.name);
    IntermediateSupplied = 0;
    RoadOutcome Source = compile(S.source, S.stage);
    ASSERT_TRUE(Source.Ok) << Source.Log;
    std::string SourceRecords = describeRecords(Result);
    std::vector<uint8_t> Image = modulePart();
    ImageMap Map = decodeImage(Image);
    ASSERT_TRUE(Map.ok);
    GLSLIntermediate *Record = Data.state->intermediate;
    // The token part went to the record the module part is in.
    EXPECT_GT(Record->tokenCount, 0u);

    // Another shader's compile in between leaves its own built-in table
    // behind, as a cache's later hit finds it.
    Data.state->intermediate = nullptr;
    RoadOutcome Between = compile(S.stage == Compute ? FragmentShader : ComputeShader,
                                  S.stage == Compute ? Fragment : Compute);
    ASSERT_TRUE(Between.Ok) << Between.Log;
    GLSLFreeIntermediate(&Data.state->intermediate);
    Data.state->intermediate = Record;

    // The front end reads the intermediate's tokens (no sources are given)
    // and numbers the built-in symbols as the writing compile did; the
    // driver reads the image.
    IntermediateSupplied = 1;
    RoadOutcome Read = compile("", S.stage);
    ASSERT_TRUE(Read.Ok) << Read.Log;
    // No translation and no first pipeline ran; the caller's record stays.
    EXPECT_EQ(Read.Text.count(GLSLObservePoint::AfterTranslation), 0u);
    EXPECT_EQ(Data.state->intermediate, Record);
    EXPECT_EQ(modulePart(), Image);
    EXPECT_TRUE(Read.BrokenAt.empty());
    EXPECT_EQ(withDeclarationsRenumbered(Read.Text[GLSLObservePoint::BeforeWriter]),
              withDeclarationsRenumbered(Source.Text[GLSLObservePoint::BeforeWriter]));
    EXPECT_EQ(describeRecords(Result), SourceRecords);
    for (const auto &Item : Result->translation->symbolInfo->variableRecords)
      EXPECT_TRUE(Item.second->flags & 0x80) << Item.first;
  }
}

TEST_F(GLSLIntermediateFormat, ImageSectionsAndBitcodeTail) {
  RoadOutcome Out = compile(FragmentShader, Fragment);
  ASSERT_TRUE(Out.Ok) << Out.Log;
  std::vector<uint8_t> Image = modulePart();
  ImageMap Map = decodeImage(Image);
  ASSERT_TRUE(Map.ok);
  EXPECT_GT(Map.firstEntry, 0u);
  EXPECT_GT(Map.firstMember, 0u);
  ASSERT_FALSE(Map.keys.empty());
  // Descending key order, keys of 1 to 31 bytes.
  for (size_t I = 1; I < Map.keys.size(); ++I)
    EXPECT_GT(Map.keys[I - 1], Map.keys[I]);
  for (const std::string &Key : Map.keys)
    EXPECT_TRUE(!Key.empty() && Key.size() <= 31) << Key;
  // Images hold no addresses: the entry's address fields are zero but for
  // the member-array markers.
  for (size_t At : {40u, 56u, 72u, 152u})
    EXPECT_EQ(wordAt(Image, Map.firstEntry + At) | wordAt(Image, Map.firstEntry + At + 4), 0u);
  EXPECT_EQ(wordAt(Image, Map.firstEntry + 96), 1u);
  EXPECT_EQ(wordAt(Image, Map.firstEntry + 112), 1u);
  // Then the module's bitcode, with the debug-info version flag, and its
  // check word (which decodeImage checked).
  LLVMContext Context;
  MemoryBufferRef Tail(
      StringRef(reinterpret_cast<const char *>(&Image[Map.bitcode]), Map.checkWord - Map.bitcode),
      "tail");
  Expected<std::unique_ptr<Module>> M = parseBitcodeFile(Tail, Context);
  ASSERT_TRUE(bool(M));
  EXPECT_NE((*M)->getFunction("glsl_main"), nullptr);
  EXPECT_NE((*M)->getModuleFlag("Debug Info Version"), nullptr);
}

TEST_F(GLSLIntermediateFormat, MinimalProgramWritesTheShortHead) {
  RoadOutcome Out =
      compile("#version 430\nlayout(local_size_x = 1) in;\nvoid main() {}\n", Compute);
  ASSERT_TRUE(Out.Ok) << Out.Log;
  std::vector<uint8_t> Image = modulePart();
  ImageMap Map = decodeImage(Image);
  ASSERT_TRUE(Map.ok);
  EXPECT_EQ(Map.declared, 0u);
  // 257, 0, factFlags, two zero counts, barrier count 0, no entries, no
  // records of either kind: 24 bytes, then the bitcode and its check word.
  EXPECT_EQ(Map.bitcode, 24u);
  const uint8_t Expected[] = {1, 1, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(Image.data(), Expected, sizeof(Expected)), 0);
  for (size_t At = 12; At < 24; ++At)
    EXPECT_EQ(Image[At], 0) << At;
}

// The cases in which a supplied image is not read: the shader is
// translated from the tree and the supplied record stays as it was.
TEST_F(GLSLIntermediateFormat, ImagesThatAreNotRead) {
  RoadOutcome First = compile(VertexShader, Vertex);
  ASSERT_TRUE(First.Ok) << First.Log;
  std::vector<uint8_t> Good = modulePart();
  struct Row {
    const char *name;
    std::vector<uint8_t> bytes;
    bool bypass;
  };
  std::vector<uint8_t> Word258 = Good;
  Word258[0] = 2;
  const Row Rows[] = {
      {"3 bytes", {1, 1, 0}, false}, {"word 258", Word258, false}, {"bypassed", Good, true}};
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.name);
    supplyModulePart(R.bytes);
    GLSLIntermediate *Supplied = Data.state->intermediate;
    Data.state->bypassIntermediate = R.bypass;
    IntermediateSupplied = 1;
    RoadOutcome Out = compile(VertexShader, Vertex);
    Data.state->bypassIntermediate = 0;
    EXPECT_TRUE(Out.Ok) << Out.Log;
    EXPECT_EQ(Out.Text.count(GLSLObservePoint::AfterTranslation), 1u);
    EXPECT_EQ(Data.state->intermediate, Supplied);
    EXPECT_EQ(modulePart(), R.bytes);
  }
}

TEST_F(GLSLIntermediateFormat, TessellationStages) {
  const char *Control = "#version 430\nlayout(vertices = 3) out;\n"
                        "void main() { gl_TessLevelOuter[0] = 1.0; }\n";
  const char *Evaluation = "#version 430\nlayout(triangles) in;\n"
                           "void main() { gl_Position = gl_in[0].gl_Position; }\n";
  // Neither writes a module part; the token-only record is made.
  for (auto [Source, Stage] :
       {std::make_pair(Control, TessControl), std::make_pair(Evaluation, TessEvaluation)}) {
    RoadOutcome Out = compile(Source, Stage);
    ASSERT_TRUE(Out.Ok) << Out.Log;
    ASSERT_NE(Data.state->intermediate, nullptr);
    EXPECT_EQ(Data.state->intermediate->moduleBytes, nullptr);
    EXPECT_GT(Data.state->intermediate->tokenCount, 0u);
  }
  // An evaluation shader never reads one, even a valid image.
  RoadOutcome Vert = compile(VertexShader, Vertex);
  ASSERT_TRUE(Vert.Ok);
  std::vector<uint8_t> Valid = modulePart();
  RoadOutcome Eval = compile(Evaluation, TessEvaluation);
  ASSERT_TRUE(Eval.Ok);
  supplyModulePart(Valid);
  IntermediateSupplied = 1;
  RoadOutcome Out = compile(Evaluation, TessEvaluation);
  EXPECT_TRUE(Out.Ok) << Out.Log;
  EXPECT_EQ(Out.Text.count(GLSLObservePoint::AfterTranslation), 1u);
}

// Every damaged image fails the compile with an internal error counted,
// nothing parsed into a module the writer sees, and the supplied record
// kept as it was (no image of the failed compile stored).
TEST_F(GLSLIntermediateFormat, DamagedImagesFailCleanly) {
  RoadOutcome First = compile(FragmentShader, Fragment);
  ASSERT_TRUE(First.Ok) << First.Log;
  std::vector<uint8_t> Good = modulePart();
  ImageMap Map = decodeImage(Good);
  ASSERT_TRUE(Map.ok);
  ASSERT_GT(Map.memberNumber, 0u);

  struct Row {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Row> Rows;
  auto cut = [&](const std::string &Name, size_t At) {
    Rows.push_back({Name + " cut at " + std::to_string(At),
                    std::vector<uint8_t>(Good.begin(), Good.begin() + At)});
  };
  auto patched = [&](const std::string &Name, size_t At, uint16_t V) {
    std::vector<uint8_t> B = Good;
    putHalf(B, At, V);
    Rows.push_back({Name, B});
  };
  for (size_t At :
       {size_t(4), size_t(8), Map.plsCounts, Map.entries, Map.firstEntry + 100, Map.variableRecords,
        Map.firstKey + 3, Map.otherRecords, Map.bitcode, Map.checkWord, Good.size() - 1})
    cut("section", At);
  for (size_t At : Map.cuts)
    cut("item", At);
  patched("pixel-local output count 17", Map.plsCounts, 17);
  patched("pixel-local input count 17", Map.plsCounts + 2, 17);
  patched("key length 0", Map.firstKey, 0);
  patched("key length 32", Map.firstKey, 32);
  patched("member number 0", Map.memberNumber, 0);
  patched("member number beyond", Map.memberNumber, 0x7FFF);
  patched("record index beyond", Map.firstKey + 2 + Map.keys[0].size(), 0x7FFF);
  if (Map.memberRecordPair)
    patched("member record index beyond", Map.memberRecordPair + 2, 0x7FFF);
  patched("entry count beyond", Map.entries, 0x7FFF);
  {
    std::vector<uint8_t> B = Good;
    B[Map.firstEntry + 112] = 2; // a distinct second array this build never writes
    Rows.push_back({"second member array distinct", B});
  }
  // The bitcode (its data layout, say) or its check word changed: the
  // bitcode reader never sees it.
  for (size_t At : {Map.bitcode + 40, (Map.bitcode + Map.checkWord) / 2, Map.checkWord + 3}) {
    std::vector<uint8_t> B = Good;
    B[At] ^= 0x20;
    Rows.push_back({"byte changed at " + std::to_string(At), B});
  }
  for (bool Checked : {false, true}) {
    std::vector<uint8_t> B(Good.begin(), Good.begin() + Map.bitcode);
    for (int I = 0; I < 64; ++I)
      B.push_back(uint8_t(0x42 + I));
    Rows.push_back({Checked ? "garbage bitcode with its check word" : "garbage bitcode",
                    Checked ? withCheckWord(B, Map.bitcode) : B});
  }
  {
    // The same tables before a module without "glsl_main".
    LLVMContext Context;
    Module Empty("other", Context);
    SmallVector<char, 0> Bitcode;
    raw_svector_ostream OS(Bitcode);
    WriteBitcodeToFile(Empty, OS);
    std::vector<uint8_t> B(Good.begin(), Good.begin() + Map.bitcode);
    B.insert(B.end(), Bitcode.begin(), Bitcode.end());
    Rows.push_back({"no glsl_main", withCheckWord(B, Map.bitcode)});
  }

  // The undamaged image reads back (the front end from the intermediate's
  // tokens, as in the round trip), so every failure below is the damage's.
  Rows.insert(Rows.begin(), Row{"undamaged", Good});
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.name);
    IntermediateSupplied = 0;
    RoadOutcome Fresh = compile(FragmentShader, Fragment);
    ASSERT_TRUE(Fresh.Ok);
    supplyModulePart(R.bytes);
    GLSLIntermediate *Supplied = Data.state->intermediate;
    IntermediateSupplied = 1;
    RoadOutcome Out = compile("", Fragment);
    EXPECT_EQ(Data.state->intermediate, Supplied);
    EXPECT_EQ(modulePart(), R.bytes);
    if (R.name == "undamaged") {
      EXPECT_TRUE(Out.Ok) << Out.Log;
      continue;
    }
    EXPECT_FALSE(Out.Ok);
    EXPECT_GT(Out.InternalErrors, 0u);
    EXPECT_EQ(Out.Text.count(GLSLObservePoint::BeforeWriter), 0u);
  }
}

// A compile that is given an intermediate it does not read (an image that
// is not valid: translated from its tokens, or from the sources when debug
// information is asked) leaves the caller's record alone and writes none.
TEST_F(GLSLIntermediateFormat, SuppliedRecordStaysTheCallers) {
  for (uint32_t Debug : {0u, 1u}) {
    SCOPED_TRACE(Debug);
    IntermediateSupplied = 0;
    RoadOutcome First = compile(VertexShader, Vertex);
    ASSERT_TRUE(First.Ok);
    std::vector<uint8_t> Image = modulePart();
    GLSLIntermediate *Supplied = Data.state->intermediate;
    uint32_t Tokens = Supplied->tokenCount;
    Image[0] = 9; // not valid
    supplyModulePart(Image);
    IntermediateSupplied = 1;
    DebugInformation = Debug;
    RoadOutcome Out = compile(VertexShader, Vertex);
    DebugInformation = 0;
    EXPECT_TRUE(Out.Ok) << Out.Log;
    EXPECT_EQ(Out.Text.count(GLSLObservePoint::AfterTranslation), 1u);
    EXPECT_EQ(Data.state->intermediate, Supplied);
    EXPECT_EQ(Supplied->tokenCount, Tokens);
    EXPECT_EQ(modulePart(), Image);
  }
}

// The writer's own checks: keys of 1 to 31 bytes, and of two entries of one
// symbol id only the later one.
TEST_F(GLSLIntermediateFormat, WriterKeysAndDuplicateEntries) {
  GLSLProgramInfo Info = {};
  ShaderModuleFlags Flags;
  GLSLModuleResult ModuleResult = {};
  auto *First = static_cast<ProgramResource *>(std::calloc(1, sizeof(ProgramResource)));
  auto *Later = static_cast<ProgramResource *>(std::calloc(1, sizeof(ProgramResource)));
  First->symbolId = Later->symbolId = 7;
  First->slotCount = 1;
  Later->slotCount = 2;
  First->next = Later;
  Info.programResources = First;
  for (size_t Length : {31u, 32u}) {
    SCOPED_TRACE(Length);
    TranslatedSymbolInfo Symbols(Data.state, nullptr, &Info, 1, nullptr);
    Symbols.addVariableRecord("v" + std::string(Length - 1, '0'));
    IntermediateSerializer Writer("Serialize", Data.state, nullptr);
    Writer.programInfo = &Info;
    Writer.moduleResult = &ModuleResult;
    Writer.symbolInfo = &Symbols;
    Writer.moduleFlags = &Flags;
    bool Ok = Writer.writeTables();
    // A key too long for the image is no fault of the compile: the image
    // is not written, and nothing is counted.
    EXPECT_EQ(Ok, Length == 31);
    EXPECT_EQ(Writer.hasError, 0);
    if (!Ok)
      continue;
    // One entry, the later one (slot count 2 at image offset 92).
    const std::string &S = Writer.stream;
    ASSERT_GE(S.size(), 2u + 160u);
    EXPECT_EQ(uint8_t(S[0]) | uint8_t(S[1]) << 8, 1);
    EXPECT_EQ(uint8_t(S[2 + 92]), 2);
    EXPECT_EQ(uint8_t(S[2 + 32]), 7);
  }
  std::free(First);
  std::free(Later);
}

} // namespace intermediate_format_test
} // namespace pxc
