//===- BuiltinsWriterPass.cpp - Give called built-ins their bodies --------===//
#include "builtins/core/BuiltinsWriterPass.h"

#include "llvmcompat/CompileErrors.h"
#include "target/Analysis/APIInfo.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/StringSwitch.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace pxc {

StringRef getBuiltinIdentifier(StringRef Name) {
  if (!Name.startswith("_Z"))
    return Name;
  // An L after the prefix moves the start by one: "_ZL3foov" has Start 3, its digit leaves Pos at
  // 4 and Length at 3, and the result is "foo".
  const size_t Start = Name.size() > 2 && Name[2] == 'L' ? 3 : 2;
  if (Name.size() <= Start)
    return Name;
  size_t Pos = Start;
  // The length saturates at the name's: a longer one is cut below anyway,
  // and a digit run from a crafted name must not overflow.
  size_t Length = 0;
  // For "_Z99ab", of size 6, the first digit is capped to 6 and the second gives min(69, 6), again
  // 6; substr then stops at the end and yields "ab".
  for (; Pos < Name.size() && isDigit(Name[Pos]); ++Pos)
    Length = std::min(Length * 10 + (Name[Pos] - '0'), Name.size());
  if (Pos == Name.size())
    return Name;
  return Name.substr(Pos, Length);
}

Expected<BuiltinsWriterOptions> parseBuiltinsWriterOptions(StringRef Params) {
  BuiltinsWriterOptions Options;
  // One parameter is cut off the front in each turn. A trailing ';' is harmless, since nothing is
  // left after it, but a leading or doubled one yields an empty key, which ends in the
  // unknown-parameter error.
  while (!Params.empty()) {
    StringRef Param;
    std::tie(Param, Params) = Params.split(';');
    StringRef Key, Value;
    std::tie(Key, Value) = Param.split('=');
    // Asked separately because split gives an empty Value for both "flag" and "flag=": the first
    // sets the flag, the second is an error.
    bool HasValue = Param.contains('=');
    if (Key == "fast-math") {
      unsigned long long Word;
      // getAsUnsignedInteger returns true on failure, and radix 0 takes the base from the prefix.
      // It parses into 64 bits, so 0x100000000 is read successfully and only the range test turns
      // it away.
      if (!HasValue || getAsUnsignedInteger(Value, 0, Word) || Word > UINT32_MAX)
        return createStringError(inconvertibleErrorCode(),
                                 "builtins-writer: fast-math needs a 32-bit value, not '%s'",
                                 Value.str().c_str());
      Options.fastMathFlags = static_cast<uint32_t>(Word);
      continue;
    }
    bool *Flag = StringSwitch<bool *>(Key)
                     .Case("relaxed-precision", &Options.relaxedPrecision)
                     .Case("non-uniform-work-groups", &Options.nonUniformWorkGroups)
                     .Case("generator-option", &Options.generatorOption)
                     .Default(nullptr);
    if (!Flag)
      return createStringError(inconvertibleErrorCode(), "builtins-writer: unknown parameter '%s'",
                               Param.str().c_str());
    if (!HasValue || Value == "1")
      *Flag = true;
    else if (Value == "0")
      *Flag = false;
    else
      return createStringError(inconvertibleErrorCode(),
                               "builtins-writer: %s takes 0 or 1, not '%s'", Key.str().c_str(),
                               Value.str().c_str());
  }
  return Options;
}

BuiltinsWriterPass::BuiltinsWriterPass(uint32_t FastMathFlags, bool RelaxedPrecision,
                                       bool NonUniformWorkGroups, bool GeneratorOption) {
  Options.fastMathFlags = FastMathFlags;
  Options.relaxedPrecision = RelaxedPrecision;
  Options.nonUniformWorkGroups = NonUniformWorkGroups;
  Options.generatorOption = GeneratorOption;
}

BuiltinsWriterPass::BuiltinsWriterPass(const BuiltinsWriterOptions &Options,
                                       const BuiltinHandlerTables *Tables)
    : Options(Options), Tables(Tables) {}

void BuiltinsWriterPass::printPipeline(raw_ostream &OS,
                                       function_ref<StringRef(StringRef)> MapClassName2PassName) {
  // raw_ostream writes a bool as 0 or 1, which the parser accepts as a flag's value, and the mask
  // in decimal.
  OS << MapClassName2PassName(name()) << "<fast-math=" << Options.fastMathFlags
     << ";relaxed-precision=" << Options.relaxedPrecision
     << ";non-uniform-work-groups=" << Options.nonUniformWorkGroups
     << ";generator-option=" << Options.generatorOption << ">";
}

namespace {

// Names beginning "llvm." are intrinsics, which may never get a body.
bool qualifies(const Function &F, const SmallPtrSetImpl<const Function *> &Examined) {
  // Examined holds the declarations already given up on in this run; without it each round would
  // collect them again.
  return !F.use_empty() && F.isDeclaration() && !F.isIntrinsic() && !Examined.count(&F);
}

void reportLeftDeclared(const Function &F, const BuiltinHandlerMatch &Match) {
  std::string Entry;
  raw_string_ostream OS(Entry);
  OS << Match.Group->name() << "[" << Match.Position << "] \"" << Match.Entry->name() << "\"";
  // NumHandlers marks an entry without a handler id, so there is no handler name to look up for
  // the message.
  if (Match.Entry->handler() != BuiltinHandlerId::NumHandlers)
    OS << " (handler " << getBuiltinHandlerInfo(Match.Entry->handler()).Name << ")";
  reportCompileError(F.getContext(), "Internal error: the built-in " + F.getName() +
                                         " is still without a body after the handler of entry " +
                                         OS.str() + ".");
}

} // namespace

PreservedAnalyses BuiltinsWriterPass::run(Module &M, ModuleAnalysisManager &MAM) {
  // Both results are reset before the early return, so a module of another API doesn't show what
  // an earlier run found.
  Pending.clear();
  IsGraphics = false;
  // A module of no API has no handler list; asking for its APIInfo would
  // fail the compile, so it is left alone here.
  const APIKind Kind = getAPIKind(M);
  if (Kind != API_OpenCL && Kind != API_GLSL && Kind != API_Vulkan)
    return PreservedAnalyses::all();
  const APIInfo &Info = MAM.getResult<APIInfoAnalysis>(M);
  IsGraphics = Kind == API_GLSL || Kind == API_Vulkan;
  const BuiltinHandlerTables &Lists = Tables ? *Tables : getBuiltinHandlerRegistry().tables();

  SmallVector<Function *, 16> Worklist;
  SmallPtrSet<const Function *, 16> Examined;
  bool DefinedInRun = false;
  bool DefinedInRound;
  do {
    DefinedInRound = false;
    // Candidates are collected before any handler runs, because a handler may add declarations to
    // the list being walked. Those wait for the next round: if the body of f declares and calls g,
    // round one defines f, round two defines g, and round three finds nothing and ends the loop.
    for (Function &F : M)
      if (qualifies(F, Examined))
        Worklist.push_back(&F);

    for (Function *F : Worklist) {
      const StringRef Identifier = getBuiltinIdentifier(F->getName());
      const BuiltinHandlerMatch Match = Lists.find(Kind, Identifier);
      if (!Match) {
        Examined.insert(F);
        continue;
      }
      const BuiltinHandlerEntry &Entry = *Match.Entry;
      if (Entry.isPending()) {
        Examined.insert(F);
        Pending.push_back({F->getName().str(), Match.Group->name().str(), Match.Position,
                           Entry.name().str(), Entry.handler()});
        continue;
      }

      // Built anew for each function, so the relaxed precision forced below for an "l:" name
      // doesn't carry over to the next one.
      BuiltinContext Context{*F,
                             &Info,
                             Options.fastMathFlags,
                             Options.relaxedPrecision,
                             Options.nonUniformWorkGroups,
                             Options.generatorOption,
                             IsGraphics};
      if (IsGraphics && Identifier.startswith("l:"))
        Context.relaxedPrecision = 1;
      Entry.function()(Context);

      // A handler that refuses the function (an unexpected signature, or a
      // bug) would otherwise be matched again in every round.
      if (F->isDeclaration()) {
        Examined.insert(F);
        reportLeftDeclared(*F, Match);
        continue;
      }
      // This has to follow the handler, since LLVM allows no private linkage on a declaration. A
      // symbol with local linkage must also have default visibility and be dso_local, whatever the
      // front end had set.
      F->setLinkage(GlobalValue::PrivateLinkage);
      F->setVisibility(GlobalValue::DefaultVisibility);
      F->setDSOLocal(true);
      // DefinedInRound asks for another round, while DefinedInRun outlives the rounds and decides
      // which analyses are reported as preserved.
      DefinedInRound = DefinedInRun = true;
    }
    Worklist.clear();
  } while (DefinedInRound);

  // Appended rather than assigned, so one sink can gather the pending built-ins of several runs;
  // Pending itself covers just this one.
  if (PendingSink)
    PendingSink->insert(PendingSink->end(), Pending.begin(), Pending.end());
  if (!DefinedInRun)
    return PreservedAnalyses::all();
  PreservedAnalyses PA = PreservedAnalyses::none();
  PA.preserveSet<CFGAnalyses>();
  return PA;
}

} // namespace pxc
