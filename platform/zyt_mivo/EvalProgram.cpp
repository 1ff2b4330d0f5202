//===- EvalProgram.cpp - Stand-in back end: the records to run ------------===//
//
// Walks a kernel's records once in link order and works out what a run
// needs: where each function starts, where each label is, and for every
// structured construct (160/137/138, 161/162/163/142/164) where control goes
// when an arm is skipped or left.
//
//===----------------------------------------------------------------------===//
#include "PolyvexEvaluator.h"

#include <unordered_set>

namespace zyt_standin {

EvalKind evalKindOf(uint32_t Opcode) {
  switch (Opcode) {
// Each entry of the .def file expands to one case, so listing an opcode twice there fails to
// compile.
#define EVAL_OPCODE(OPCODE, KIND, MEANING)                                                         \
  case OPCODE:                                                                                     \
    return EvalKind::KIND;
#include "EvalOpcodes.def"
  default:
    return EvalKind::Unknown;
  }
}

namespace {

// An open construct while the records are walked.
struct OpenConstruct {
  // Moves on to the 137 once that is reached, so the 138 closes whichever arm came last.
  size_t Index;             // the 160, 137 or 161 that opened it
  bool IsSwitch;            // 161
  std::vector<size_t> Arms; // a switch's 142s, matched at its 164
};

constexpr uint32_t EntryFunction = 0xFFFFFFFFu;

} // namespace

// Can be called again, since all tables are reset first. After a false return they hold only what
// was gathered up to the failing record. Records are referenced, not copied, so the list must
// outlive the program.
bool EvalProgram::build(const PolyvexInst *First, std::string &Error) {
  Records.clear();
  FunctionOf.clear();
  Matches.clear();
  Functions.clear();
  Labels.clear();
  Switches.clear();
  Entry = 0;

  std::unordered_set<const PolyvexInst *> Seen;
  for (const PolyvexInst *I = First; I; I = I->next) {
    // Without this check a looped next chain would keep appending records forever.
    if (!Seen.insert(I).second) {
      Error = "the record links form a cycle";
      return false;
    }
    Records.push_back(I);
  }
  if (Records.empty()) {
    Error = "no records";
    return false;
  }

  std::vector<OpenConstruct> Open;
  size_t Function = 0;
  bool HaveEntry = false;
  // Always returns false, so a case can set the error and leave build in one statement.
  auto unbalanced = [&](size_t I, const char *What) {
    Error = "record " + std::to_string(I) + " (opcode " + std::to_string(Records[I]->opcode) +
            "): " + What;
    return false;
  };
  for (size_t I = 0; I < Records.size(); ++I) {
    const PolyvexInst &R = *Records[I];
    switch (R.opcode) {
    case 145:
      if (!Open.empty())
        return unbalanced(I, "a function starts inside an open conditional or switch");
      Function = I;
      // emplace keeps the first record for a repeated label, in step with HaveEntry, which keeps
      // the first entry. If no 145 carries EntryFunction, Entry stays 0.
      Functions.emplace(R.src[0].regNumber, I);
      if (R.src[0].regNumber == EntryFunction && !HaveEntry) {
        Entry = I;
        HaveEntry = true;
      }
      break;
    case 155:
      // Keyed by function as well, so two functions may reuse the same label number.
      Labels.emplace(std::make_pair(Function, R.src[0].regNumber), I);
      break;
    case 160:
      Open.push_back({I, false, {}});
      break;
    case 137:
      // The opcode test also refuses a second 137, because Index then already points at the first
      // one.
      if (Open.empty() || Open.back().IsSwitch || Records[Open.back().Index]->opcode != 160)
        return unbalanced(I, "a second arm without its conditional");
      // With 160 at 2, 137 at 5 and 138 at 9, record 2 matches 5 and record 5 matches 9. Without
      // the 137, record 2 matches 9 directly.
      Matches[Open.back().Index] = I;
      Open.back().Index = I;
      break;
    case 138:
      if (Open.empty() || Open.back().IsSwitch)
        return unbalanced(I, "the end of a conditional that is not open");
      Matches[Open.back().Index] = I;
      Open.pop_back();
      break;
    case 161:
      Open.push_back({I, true, {}});
      // Creates the entry even for a switch without arms, so switchArms finds every 161.
      Switches[I];
      break;
    case 162:
    case 163:
    case 142:
    case 164: {
      if (Open.empty() || !Open.back().IsSwitch)
        return unbalanced(I, "a switch arm outside its switch");
      OpenConstruct &S = Open.back();
      SwitchArms &Arms = Switches[S.Index];
      if (R.opcode == 162)
        Arms.Cases.emplace_back(R.src[0].regNumber, I);
      else if (R.opcode == 163)
        Arms.Default = I;
      else if (R.opcode == 142)
        S.Arms.push_back(I);
      else {
        Arms.End = I;
        // The 142s come before the end is known, so they wait in the open construct and are
        // matched here. This has to precede pop_back, which destroys S.
        for (size_t Arm : S.Arms)
          Matches[Arm] = I;
        Open.pop_back();
      }
      break;
    }
    default:
      break;
    }
    // Adds one element per record, keeping FunctionOf parallel to Records. A 145 belongs to the
    // function it starts, and records ahead of the first 145 count under 0.
    FunctionOf.push_back(Function);
  }
  // Reports the innermost open construct, by its 137 if it had reached one.
  if (!Open.empty())
    return unbalanced(Open.back().Index, "never closed");
  return true;
}

size_t EvalProgram::match(size_t I) const {
  auto It = Matches.find(I);
  return It == Matches.end() ? npos : It->second;
}

size_t EvalProgram::function(uint32_t Label) const {
  auto It = Functions.find(Label);
  return It == Functions.end() ? npos : It->second;
}

// From is any record index inside the function to search, and it must be below the record count
// because FunctionOf is indexed unchecked.
size_t EvalProgram::label(size_t From, uint32_t Label) const {
  auto It = Labels.find({FunctionOf[From], Label});
  return It == Labels.end() ? npos : It->second;
}

const EvalProgram::SwitchArms *EvalProgram::switchArms(size_t I) const {
  auto It = Switches.find(I);
  return It == Switches.end() ? nullptr : &It->second;
}

} // namespace zyt_standin
