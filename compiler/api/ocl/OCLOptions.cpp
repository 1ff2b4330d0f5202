//===- OCLOptions.cpp - The compiler's own OpenCL build options -----------===//
#include "api/ocl/OCLOptions.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringExtras.h"

using namespace llvm;

namespace pxc {
namespace ocl {
namespace {

// Parses the build options by cutting known ones out of a blank-padded copy of the option string.
// parse sets that copy up in Remaining, takes defaults from the request, then calls the helpers in
// a fixed order, since the language version and the input language decide how later options are
// treated. Each helper searches Remaining, records a value and erases the text so that one blank
// still separates the neighbours. Problems collect in Messages and Error without stopping the
// parse. Those two are not reset, so an object should parse one request only.
enum DMATableKind { DTK_Coherence, DTK_Policy, DTK_Target };

// The values of the -dma-* options, constant data.
struct DMAValue {
  DMATableKind Table;
  StringLiteral Name;
  uint32_t Bits;
};

constexpr DMAValue DMAValues[] = {
#define OCL_DMA_VALUE(Table, Name, Bits) {Table, Name, Bits},
#include "api/ocl/OCLOptionTables.def"
};

constexpr size_t NPos = std::string::npos;

// A value of a version option such as -cl-std, and the version it names.
struct NamedVersion {
  StringLiteral Name;
  OCLVersion Version;
};

// The entry of Versions named Value; otherwise null, after reporting Value
// as missing or invalid for Option (" -cl-std=" reports as -cl-std).
const NamedVersion *findNamedVersion(OCLOptions &Options, StringRef Option,
                                     const std::string &Value, ArrayRef<NamedVersion> Versions) {
  for (const NamedVersion &V : Versions)
    if (Value == V.Name)
      return &V;
  // Option must start with a blank and end with '=', as the trim and the dropped last character
  // rely on it.
  const std::string Name = Option.trim().drop_back().str();
  Options.Error = true;
  if (Value.empty())
    Options.Messages += "Argument required for " + Name + ".\n";
  else
    Options.Messages += "Invalid argument for " + Name + ": '" + Value + "'.\n";
  return nullptr;
}

} // namespace

// The result is a view into Remaining, so callers copy it or finish with it before they erase
// anything. Without a further blank the value runs to the end of the string.
StringRef OCLOptions::valueAt(size_t Pos, size_t Len) const {
  const size_t Start = Pos + Len;
  size_t End = Remaining.find(' ', Start);
  if (End == NPos)
    End = Remaining.size();
  return StringRef(Remaining).slice(Start, End);
}

bool OCLOptions::takeFlag(StringRef Text, bool Remove) {
  size_t Pos = Remaining.find(Text.data(), 0, Text.size());
  if (Pos == NPos)
    return false;
  // Every occurrence: a repeated flag of ours must not reach clang. The
  // trailing blank stays to separate the neighbours.
  while (Remove && Pos != NPos) {
    // Erases the leading blank and the option but not the trailing blank: " a -g b " becomes " a b
    // ". The next search starts at Pos because that blank may also open a repeat, as in " -g -g ".
    Remaining.erase(Pos, Text.size() - 1);
    Pos = Remaining.find(Text.data(), Pos, Text.size());
  }
  return true;
}

int OCLOptions::takeIntValue(StringRef Text, int Default) {
  const size_t Pos = Remaining.find(Text.data(), 0, Text.size());
  if (Pos == NPos)
    return Default;
  const StringRef Value = valueAt(Pos, Text.size());
  int Result = Default;
  // A value that is not a decimal int, or is negative (counts, sizes and
  // levels all), is reported as a missing one.
  if (Value.empty() || Value.getAsInteger(10, Result) || Result < 0) {
    Messages += "Argument required for ";
    Messages += Text.str();
    Messages += " .\n";
    Error = true;
    Result = Default;
  }
  // Delete the option and its value, keeping a blank after them.
  size_t Len = Text.size() + Value.size();
  // For an option such as " -num-temp-regs " with no value, the blank that ends Text is the only
  // one before the next option, so it is left in place. Options ending in '=' have a separate
  // blank after them.
  if (Value.empty() && Text.endswith(" "))
    --Len;
  Remaining.erase(Pos, Len);
  return Result;
}

// parseCLStd calls this for language version 2.0 and up, where work groups are non-uniform unless
// the option is present. It overrides the value parse took from the request. For lower versions
// the option is not looked for and stays in Remaining.
void OCLOptions::takeUniformWorkGroupSize() {
  static constexpr StringLiteral Option(" -cl-uniform-work-group-size");
  UniformWorkGroupSize = false;
  const size_t Pos = Remaining.find(Option.data(), 0, Option.size());
  if (Pos == NPos)
    return;
  Remaining.erase(Pos, Option.size());
  UniformWorkGroupSize = true;
}

void OCLOptions::parseCLStd() {
  static constexpr StringLiteral Option(" -cl-std=");
  const size_t Pos = Remaining.find(Option.data());
  if (Pos == NPos)
    return;
  const std::string Value = valueAt(Pos, Option.size()).str();
  static const NamedVersion Versions[] = {{"CL1.0", {1, 0}},
                                          {"CL1.1", {1, 10}},
                                          {"CL1.2", {1, 20}},
                                          {"CL2.0", {2, 0}},
                                          {"CL3.0", {3, 0}}};
  const NamedVersion *V = findNamedVersion(*this, Option, Value, Versions);
  // An unknown or missing version keeps the default and leaves the option text in Remaining; only
  // an accepted one is erased.
  if (!V)
    return;
  CLVersion = V->Version;
  Remaining.erase(Pos, Option.size() + Value.size());
  if (V->Version.Major >= 2)
    takeUniformWorkGroupSize();
}

void OCLOptions::parseSPIRStd() {
  static constexpr StringLiteral Option(" -spir-std=");
  const size_t Pos = Remaining.find(Option.data());
  if (Pos == NPos)
    return;
  const std::string Value = valueAt(Pos, Option.size()).str();
  static const NamedVersion Versions[] = {{"1.0", {1, 0}}, {"1.1", {1, 10}}, {"1.2", {1, 20}}};
  const NamedVersion *V = findNamedVersion(*this, Option, Value, Versions);
  if (!V)
    return;
  SPIRVersion = V->Version;
  Remaining.erase(Pos, Option.size() + Value.size());
}

void OCLOptions::parseInputLanguage() {
  static constexpr StringLiteral Option(" -x ");
  const size_t Pos = Remaining.find(Option.data());
  if (Pos == NPos)
    return;
  const size_t WordStart = Remaining.find_first_not_of(' ', Pos + Option.size());
  const size_t WordEnd = WordStart == NPos ? NPos : Remaining.find(' ', WordStart);
  // Remaining ends with a blank, so a word after -x always has one behind it. No end therefore
  // means that only blanks follow.
  if (WordEnd == NPos) {
    Messages += "Argument required for -x.\n";
    Error = true;
    return;
  }
  const std::string Word = Remaining.substr(WordStart, WordEnd - WordStart);
  static const struct {
    StringLiteral Name;
    InputLanguage Language;
  } Languages[] = {{"cl", InputLanguage::OpenCLC},
                   {"spir", InputLanguage::SPIR},
                   {"spirv", InputLanguage::SPIRV}};
  for (const auto &L : Languages) {
    if (Word != L.Name)
      continue;
    Language = L.Language;
    // Removes up to the blank after the word, which stays as separator: " -x spir -g " becomes "
    // -g ".
    Remaining.erase(Pos, WordEnd - Pos);
    return;
  }
  Messages += "Invalid argument for -x: '" + Word + "'.\n";
  Error = true;
}

// Looks up one value, or with IsList each comma-separated element, and ORs the matching bits into
// Flags. Bits already set are never cleared, and the elements that match count even when another
// one fails.
void OCLOptions::parseTableOption(StringRef Option, bool IsList, uint32_t &Flags) {
  const size_t Pos = Remaining.find(Option.data(), 0, Option.size());
  if (Pos == NPos)
    return;
  const std::string Value = valueAt(Pos, Option.size()).str();
  // The parse does not stop here: the empty value still goes through the lookup, so the usage
  // message may follow this one.
  if (Value.empty()) {
    Messages += "Argument required for " + Option.str() + " .\n";
    Error = true;
  }
  // The table kind limits the lookup, so a value name belonging to another -dma- option is not
  // accepted.
  const DMATableKind Kind =
      IsList ? DTK_Target : (Option == " -dma-coherence=" ? DTK_Coherence : DTK_Policy);

  SmallVector<StringRef, 4> Elements;
  if (IsList)
    StringRef(Value).split(Elements, ',');
  else
    Elements.push_back(Value);
  bool Failed = false;
  for (StringRef Element : Elements) {
    bool Matched = false;
    for (const DMAValue &Entry : DMAValues) {
      if (Entry.Table == Kind && Element == Entry.Name) {
        Flags |= Entry.Bits;
        Matched = true;
        break;
      }
    }
    Failed |= !Matched;
  }
  if (Failed) {
    std::string Names;
    for (const DMAValue &Entry : DMAValues) {
      if (Entry.Table != Kind)
        continue;
      if (!Names.empty())
        Names += IsList ? "," : "/";
      Names += Entry.Name.str();
    }
    // Option begins with a blank, which is why the texts before it end without one.
    Messages += "Invalid value of" + Option.str() + "'" + Value + "'. Usage:" + Option.str() + "<" +
                Names + ">.\n";
    Error = true;
  }
  // Erased even after an error, unlike a bad -cl-std value. Value is a copy, so its length is
  // still valid here.
  Remaining.erase(Pos, Option.size() + Value.size());
}

void OCLOptions::parse(OCLBuildRequest &Request) {
  // The padding lets the first and last options match patterns with a blank on each side: "-g"
  // becomes " -g ".
  Remaining = " ";
  if (Request.options)
    Remaining += Request.options;
  Remaining += " ";
  Debug = (Request.flags0 & (OCL_FLAGS0_DEBUG | OCL_FLAGS0_DEBUG_ALT)) != 0;
  UniformWorkGroupSize = !(Request.flags1 & OCL_FLAGS1_NON_UNIFORM_WORK_GROUPS);
  OptDisabled = (Request.flags1 & OCL_FLAGS1_OPT_DISABLED) != 0;
  FP64 = (Request.flags2 & OCL_FLAGS2_FP64) != 0;
  SharedRegisters = Request.defaultSharedRegisters;
  TempRegisters = Request.defaultTempRegisters;

  parseCLStd();                                            // 1
  CreateLibrary = takeFlag(" -create-library ", true);     // 2
  parseSPIRStd();                                          // 3
  // The results of these three are ignored on purpose of removal alone; Debug, for one, comes from
  // the request's flags and not from -g.
  takeFlag(" -cl-arm-non-uniform-work-group-size ", true); // 4
  takeFlag(" -cl-kernel-arg-info ", true);
  takeFlag(" -g ", true);
  const uint32_t Version = CLVersion.value(); // 5
  // Versions 1.0 and 1.1 give 100 and 110 and select mode 1; the other accepted ones keep the
  // initial 2.
  if (Version != 300 && Version != 200 && Version != 120)
    HeaderMode = 1;
  if (takeFlag(" -cl-denorms-are-zero ", true)) // 6
    Remaining += " -fdenormal-fp-math-f32=preserve-sign ";
  parseInputLanguage();                                                     // 7
  parseTableOption(" -dma-coherence=", false, Request.memoryTransferFlags); // 8
  parseTableOption(" -dma-policy=", false, Request.memoryTransferFlags);
  parseTableOption(" -dma-target=", true, Request.memoryTransferFlags); // 9
  // The number is placed from bit 5 upward, so 3 adds 96 to the flags. Zero, also the result for a
  // bad value, adds nothing.
  const int Persistence = takeIntValue(" -dma-persistence=", 0);        // 10
  if (Persistence != 0)
    Request.memoryTransferFlags |= uint32_t(Persistence) << 5;
  TempRegisters = uint32_t(takeIntValue(" -num-temp-regs ", int(TempRegisters))); // 11
  SharedRegisters = uint32_t(takeIntValue(" -num-shared-regs ", int(SharedRegisters)));
  UnrollThreshold = takeIntValue(" -unroll-threshold ", 0);
  LocalMemoryAlignment = takeIntValue(" -lm-alignment-dwords=", 1);
  OptDisabled |= takeFlag(" -cl-opt-disable ", true); // 12
  DebugLinesOnly |= takeFlag(" -debug-lines-only ", true);
  // 13: clang sees the floating-point options of an OpenCL C compile too.
  const bool RemoveFP = Language == InputLanguage::SPIR;
  if (takeFlag(" -cl-finite-math-only ", RemoveFP))
    FiniteMathNoInfs = FiniteMathNoNaNs = true;
  UnsafeMath = takeFlag(" -cl-unsafe-math-optimizations ", RemoveFP);
  MadEnabled |= takeFlag(" -cl-mad-enable ", RemoveFP);
  // Must follow the plain assignment to UnsafeMath above, which would otherwise undo what this
  // option implies.
  if (takeFlag(" -cl-fast-relaxed-math ", RemoveFP))
    FiniteMathNoInfs = FiniteMathNoNaNs = UnsafeMath = true;
  // Blanks left between removed options would look like content; clearing them makes an empty
  // string mean that nothing is left over.
  if (Remaining.find_first_not_of(" \t\n\v\f\r") == NPos) // 14
    Remaining.clear();
}

} // namespace ocl
} // namespace pxc
