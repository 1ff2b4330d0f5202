//===- ShaderBinaryScaling.cpp - Shader-binary times of a generated shader ===//
//
// Built and run by scripts/bench-shader-binary.sh. Generates a shader of
// about N tokens (functions with locals, a struct, uniforms named in the
// interface table, constants) and prints three times in milliseconds:
//   write     QZMBS_CreateBinary, both passes;
//   validate  QZMBS_ValidateBinary;
//   decode    QZMBS_UnpackCompiledShaderFromBinary and
//             QZMBS_DecodeGLSLIntermediate.
// Exits non-zero when a step fails.
//
//===----------------------------------------------------------------------===//
#include "../../unit/shaderbinary/ProgramFixtures.h"
#include "glsl/frontend/support/StringArena.h"
#include "kld_polyvex.h"
#include "shader_binary.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace pxc::qzmbs;
using namespace pxc::testing;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point Start) {
  // The double-based duration keeps fractions: 1,500,000 ns comes back as 1.5, not 1.
  return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

// A token list in two parallel vectors: Codes[i] belongs to Texts[i]. Appending through add keeps
// both the same length.
struct Generated {
  std::vector<std::string> Texts;
  std::vector<uint32_t> Codes;
  void add(uint32_t Code, std::string Text) {
    Codes.push_back(Code);
    Texts.push_back(std::move(Text));
  }
};

// Functions of a few statements each until N tokens: every function has
// locals of its own names (anonymous numbers) and reads the uniforms.
Generated generate(uint32_t N) {
  Generated G;
  G.add(287, "struct");
  G.add(441, "Light");
  G.add(393, "{");
  G.add(309, "float");
  G.add(440, "power");
  G.add(403, ";");
  G.add(400, "}");
  G.add(403, ";");
  // The size is tested only between functions, so the result overshoots N rather than cutting a
  // function short. The struct takes 8 tokens and each function 97 (5 + 8 * 11 + 4), so N = 10000
  // gives 104 functions and 10096 tokens. An N of 8 or less gives just the struct.
  for (uint32_t F = 0; G.Codes.size() < N; ++F) {
    G.add(309, "float");
    G.add(440, "f" + std::to_string(F));
    G.add(395, "(");
    G.add(402, ")");
    G.add(393, "{");
    for (uint32_t S = 0; S < 8; ++S) {
      G.add(309, "float");
      G.add(440, "v" + std::to_string(S));
      G.add(391, "=");
      // Even S reads tint and odd S colour, the two names main puts in the interface table.
      G.add(440, S % 2 ? "colour" : "tint");
      G.add(389, ".");
      G.add(440, "x");
      G.add(390, "+");
      G.add(435, std::to_string(S) + ".5");
      G.add(390, "+");
      G.add(438, std::to_string(F));
      G.add(403, ";");
    }
    G.add(440, "return");
    G.add(440, "v7");
    G.add(403, ";");
    G.add(400, "}");
  }
  return G;
}

uint32_t writeNothing(const void *, QZMBSStream *) { return QZMBS_OK; }

// Frees the inner blocks and the text arena before the record that holds their pointers, then
// clears the caller's slot so that it does not dangle.
void releaseIntermediate(GLSLIntermediate **Slot) {
  GLSLIntermediate *Record = *Slot;
  free(Record->buffer);
  free(Record->tokens);
  free(Record->snapshots);
  auto *Arena = reinterpret_cast<pxc::ArenaBlock *>(Record->textArena);
  pxc::ArenaFree(&Arena);
  free(Record);
  *Slot = nullptr;
}

// Both must stay paired with the plain free that main installs as the release callback.
void *heapAllocate(size_t Size) { return malloc(Size); }
void *heapReallocate(void *Block, size_t Size) { return realloc(Block, Size); }

} // namespace

int main(int Argc, char **Argv) {
  uint32_t N = Argc > 1 ? uint32_t(strtoul(Argv[1], nullptr, 10)) : 10000;
  Generated G = generate(N);
  std::vector<GLSLIntermediateToken> Tokens;
  // The tokens borrow the characters of G.Texts. Adding to G after this point could move the
  // strings and leave the pointers dangling, so the list has to be complete first.
  for (size_t I = 0; I < G.Codes.size(); ++I)
    Tokens.push_back({G.Codes[I], const_cast<char *>(G.Texts[I].c_str())});
  GLSLIntermediate Record = {};
  Record.languageVersion = 450;
  Record.tokens = Tokens.data();
  Record.tokenCount = uint32_t(Tokens.size());

  FixtureHeap Heap;
  GLSLCompiledProgram *Program = makeProgram(Heap, 1);
  uint8_t *Entries = Heap.entries(2);
  store<void *>(Entries, EO_Name, Heap.text("colour"));
  store<void *>(Entries + InterfaceEntryBytes, EO_Name, Heap.text("tint"));
  setEntries(tableOf(Program), TO_EntryCount, TO_Entries, Entries, 2);
  // The program refers to Record on this stack frame, and Record to Tokens and G; all of them have
  // to outlive both QZMBS_CreateBinary calls.
  store<void *>(Program, PO_Intermediate, &Record);
  const GLSLCompiledProgram *Programs[] = {Program};
  const uint32_t Kinds[] = {1};
  const uint64_t Identifiers[] = {1};
  QZMBSWriterCallbacks Writer = {writeNothing, nullptr, nullptr, nullptr};

  Clock::time_point Start = Clock::now();
  uint32_t Size = 0;
  // The first pass has no buffer and only yields Size; the second fills a buffer of that size. The
  // write time covers both, with the allocation between them.
  if (QZMBS_CreateBinary(&Writer, 0, 1, 1, Kinds, Identifiers, nullptr, Programs, nullptr, 0, &Size,
                         nullptr))
    return 1;
  std::vector<uint8_t> Bytes(Size);
  if (QZMBS_CreateBinary(&Writer, 0, 1, 1, Kinds, Identifiers, nullptr, Programs, nullptr, Size,
                         &Size, Bytes.data()))
    return 1;
  double Write = millisecondsSince(Start);

  Start = Clock::now();
  if (QZMBS_ValidateBinary(0, 1, 1, 1, Bytes.data(), Size))
    return 1;
  double Validate = millisecondsSince(Start);

  QZMBSReaderCallbacks Reader = {};
  Reader.allocateRaw = heapAllocate;
  Reader.allocate = heapAllocate;
  Reader.reallocate = heapReallocate;
  Reader.release = free;
  Reader.entryContentsRelease = releaseEntryContents;
  Reader.intermediateRelease = releaseIntermediate;
  // Restarted after the callbacks are set up, so that the time covers only unpacking and decoding.
  Start = Clock::now();
  GLSLCompiledProgram *Read = nullptr;
  if (QZMBS_UnpackCompiledShaderFromBinary(&Reader, &Writer, nullptr, Bytes.data(), Size, -1, 0, 0,
                                           0, &Read, nullptr))
    return 1;
  auto *Raw = static_cast<GLSLIntermediate *>(loadPointer(Read, PO_Intermediate));
  if (QZMBS_DecodeGLSLIntermediate(
          &Reader, static_cast<const GLSLInterfaceTable *>(loadPointer(Read, PO_InterfaceTable)),
          Raw))
    return 1;
  double Decode = millisecondsSince(Start);
  // Checked once the clock has been read: a decode that lost or added tokens must fail instead of
  // printing a time.
  if (Raw->tokenCount != Record.tokenCount)
    return 1;
  QZMBS_FreeCompiledShader(&Reader, nullptr, Read, nullptr);
  printf("%u %.3f %.3f %.3f\n", Record.tokenCount, Write, Validate, Decode);
  return 0;
}
