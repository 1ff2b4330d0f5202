/*
 * Joins the any-hit shader to the intersection shader and turns reports, returns and terminates
 * into branches and VEM calls. The any-hit entry point becomes a plain function that a lowered
 * report calls for a candidate that is not opaque. A candidate's distance and kind go into Private
 * variables, which the any-hit code reads in place of the built-ins, and are copied to the
 * committed set on acceptance for the returns to hand on. The function and the shared HitState
 * must exist before any report is lowered, and replaced instructions are erased last.
 */
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleBuilding.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvRayTracingSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

#include <map>

namespace pxc {

namespace {

enum : uint32_t {
  OpLogicalAndForReport = 167,
  OpFOrdLessThanEqualForReport = 188,
  OpFOrdGreaterThanEqualForReport = 190,
  BuiltInRayTmin = 5325,
  BuiltInRayTmax = 5326,
  BuiltInHitT = 5332,
  BuiltInHitKind = 5333,
};

// The variables the lowered shader keeps its candidate and committed hit in.
struct HitState {
  // The RayTmax built-in if the module has it, else the HitT built-in, else a newly created
  // RayTmax.
  SpvObject *HitT = nullptr;
  SpvObject *HitKind = nullptr;
  SpvVariable *Committed = nullptr;
  SpvVariable *CommittedHitT = nullptr;
  SpvVariable *CommittedHitKind = nullptr;
  // Null together with CommittedAttributes when the module has no hit-attribute variable; the
  // attribute copies are then left out.
  SpvVariable *Attributes = nullptr;
  SpvVariable *CommittedAttributes = nullptr;
  SpvVariable *CandidateHitT = nullptr;
  SpvVariable *CandidateHitKind = nullptr;
  SpvObject *RayTmax = nullptr;
  SpvObject *RayTmin = nullptr;
  SpvVariable *Ignored = nullptr;
};

SpvType *hitPointeeOf(const SpvObject *Object) {
  return spvDynCast<SpvType>(getSpvPointeeOf(Object));
}

// The any-hit entry point becomes "VEM::AnyHitFunc"; returns it, or null
// without an any-hit entry point.
SpvFunction *makeAnyHitFunction(SpvModule &Module) {
  SpvEntryPoint *Entry = nullptr;
  for (SpvEntryPoint *Candidate : Module.getEntryPoints())
    if (Candidate->getExecutionModel() == SpvRay::ModelAnyHit) {
      Entry = Candidate;
      break;
    }
  if (!Entry)
    return nullptr;
  SpvFunction *Function =
      SpvFunction::create("VEM::AnyHitFunc", Entry->getType(), Entry->getControl(), false);
  // The body has to move out before the entry point is deleted, since the new function goes on
  // using it.
  Function->takeBodyOf(*Entry);
  delete Entry;
  return Function;
}

// AnyHit and every function it reaches through calls.
std::set<SpvObject *> collectAnyHitSet(const SpvModule &Module, SpvFunction *AnyHit) {
  std::set<SpvObject *> Reached;
  if (!AnyHit)
    return Reached;
  std::map<SpvObject *, std::vector<SpvObject *>> Callees;
  for (SpvInstruction *Call : Module.instructionsWithOpcode(SpvStepOp::FunctionCall))
    if (Call->getBlock() && Call->getOperandCount())
      Callees[Call->getBlock()->getFunction()].push_back(Call->getOperand(0).getObject());
  std::vector<SpvObject *> Worklist{AnyHit};
  while (!Worklist.empty()) {
    SpvObject *Function = Worklist.back();
    Worklist.pop_back();
    // A function already reached is not expanded again, which ends the walk on recursive or shared
    // callees.
    if (!Function || !Reached.insert(Function).second)
      continue;
    auto It = Callees.find(Function);
    if (It != Callees.end())
      Worklist.insert(Worklist.end(), It->second.begin(), It->second.end());
  }
  return Reached;
}

// An object already in the module is returned with the type it has; Name and Type count only for a
// new one.
SpvObject *findOrCreateBuiltIn(SpvModule &Module, uint32_t BuiltIn, const char *Name,
                               SpvType *Type) {
  if (SpvObject *Found = Module.findBuiltInObject(BuiltIn))
    return Found;
  SpvDecorationMap Decorations;
  Decorations.set(SpvDecoration::BuiltIn, {SpvOperand::literal(BuiltIn)});
  return Module.createBuiltInVariable(BuiltIn, Name, SpvStorage::Input, Type, nullptr, Decorations);
}

SpvVariable *createHitPrivate(SpvModule &Module, const char *Name, SpvType *Type,
                              SpvObject *Initialiser = nullptr) {
  return Module.createVariable(Name, SpvStorage::Private, Type, nullptr, Initialiser, {});
}

HitState findOrCreateHitState(SpvModule &Module) {
  HitState S;
  SpvType *Bool = Module.getBoolType();
  SpvType *Float = Module.getFloatType(32);
  S.HitT = Module.findBuiltInObject(BuiltInRayTmax);
  if (!S.HitT)
    S.HitT = Module.findBuiltInObject(BuiltInHitT);
  if (!S.HitT)
    S.HitT = findOrCreateBuiltIn(Module, BuiltInRayTmax, "VEM::hitT", Float);
  S.HitKind =
      findOrCreateBuiltIn(Module, BuiltInHitKind, "VEM::hitkind", Module.getIntType(32, false));
  // Starts false, so a return reached without an accepted report ends the traversal without a hit.
  S.Committed = createHitPrivate(Module, "VEM::hitCommitted", Bool, Bool->getBoolConstant(false));
  S.CommittedHitT = createHitPrivate(Module, "VEM::committedHitT", hitPointeeOf(S.HitT));
  S.CommittedHitKind = createHitPrivate(Module, "VEM::committedHitKind", hitPointeeOf(S.HitKind));
  S.Attributes = Module.findVariableWithStorageClass(SpvRay::StorageHitAttribute);
  if (S.Attributes) {
    // The attributes of the candidate live in the shader until a hit
    // is committed or the traversal ends.
    SpvType *Type = S.Attributes->getDataType();
    // Storage class and pointer type have to change together, and the access chains into the
    // variable must then follow with the same class in their own types.
    S.Attributes->setStorageClass(SpvStorage::Private);
    S.Attributes->setType(SpvType::getPointerTo(Type, SpvStorage::Private));
    S.Attributes->forEachReadingInstruction();
    S.CommittedAttributes = createHitPrivate(Module, "VEM::committedHitAttr", Type);
  }
  S.CandidateHitT = createHitPrivate(Module, "VEM::privateHitT", hitPointeeOf(S.HitT));
  S.CandidateHitKind = createHitPrivate(Module, "VEM::privateHitKind", hitPointeeOf(S.HitKind));
  // A created hit distance is the RayTmax built-in itself.
  const uint32_t *HitBuiltIn = S.HitT->findDecorationLiteral(SpvDecoration::BuiltIn);
  // When HitT is the separate HitT built-in, the interval's upper end gets a variable of its own
  // and the two fields differ.
  S.RayTmax = HitBuiltIn && *HitBuiltIn == BuiltInRayTmax
                  ? S.HitT
                  : findOrCreateBuiltIn(Module, BuiltInRayTmax, "VEM::RayTmax", Float);
  S.RayTmin = findOrCreateBuiltIn(Module, BuiltInRayTmin, "VEM::RayTmin", Float);
  S.Ignored = createHitPrivate(Module, "VEM::hitIgnored", Bool);
  return S;
}

SpvInstruction *appendHitBranch(SpvBlock *Block, SpvBlock *Target) {
  return Block->append1(SpvOpBranch, nullptr, SpvOperand(Target));
}

SpvInstruction *appendHitCopy(SpvBlock *Block, SpvObject *From, SpvObject *To) {
  return Block->appendStore(SpvOperand(To), Block->createLoad(From));
}

// Where "VEM::GetHitAttrBase" points: the attributes' type in the
// hit-attribute class.
SpvType *getHitAttributeBaseType(const HitState &S) {
  return SpvType::getPointerTo(S.Attributes->getDataType(), SpvRay::StorageHitAttribute);
}

// A report tests the distance against the ray's interval, offers the
// candidate to the any-hit code unless it is opaque, and commits it unless
// the any-hit code ignored it.
void lowerReport(SpvModule &Module, SpvInstruction *Report, const HitState &S, SpvFunction *AnyHit,
                 std::vector<SpvInstruction *> &ToErase) {
  SpvType *Bool = Module.getBoolType();
  SpvObject *False = Bool->getBoolConstant(false);
  SpvObject *True = Bool->getBoolConstant(true);
  SpvObject *Hit = Report->getOperand(0).getObject();
  SpvObject *HitKind = Report->getOperand(1).getObject();
  SpvBlock *Block = Report->getBlock();
  // Continue takes the code from the instruction after the report onwards, which leaves Block open
  // for the interval test appended below.
  SpvBlock *Continue = SpvBlock::splitAfter(Report->getNext());
  SpvBlock *Accept = SpvBlock::create(Block);
  SpvBlock *Commit = SpvBlock::create(Accept);
  SpvBlock *Offer = AnyHit ? SpvBlock::create(Accept) : nullptr;

  SpvInstruction *Tmax = Block->createLoad(S.RayTmax);
  SpvInstruction *Tmin = Block->createLoad(S.RayTmin);
  // Both bounds are inclusive: with Tmin 0.1 and Tmax 10, a hit at 10 passes and one at 10.5
  // branches to Continue with the result false. The comparisons are ordered, so a NaN distance
  // fails as well.
  SpvInstruction *Below = Block->append2(OpFOrdLessThanEqualForReport, Bool, SpvOperand(Hit), Tmax);
  SpvInstruction *Above =
      Block->append2(OpFOrdGreaterThanEqualForReport, Bool, SpvOperand(Hit), Tmin);
  SpvInstruction *Inside = Block->append2(OpLogicalAndForReport, Bool, SpvOperand(Below), Above);
  Block->appendBranchConditional(SpvOperand(Inside), Accept, Continue);

  // Stored before the any-hit call, because that code reads the distance and kind from these
  // variables.
  Accept->appendStore(SpvOperand(S.CandidateHitT), Hit);
  Accept->appendStore(SpvOperand(S.CandidateHitKind), HitKind);
  if (Offer) {
    SpvObject *Zero = Module.getUintConstant(0);
    SpvInstruction *Opaque =
        appendFunctionCall(Accept, "VEM::RayLoadCandidateIsOpaque", Bool, {Zero, Zero}, 0);
    Accept->appendBranchConditional(SpvOperand(Opaque), Commit, Offer);
    // The flag is shared by all reports, so it is cleared before each call. Otherwise, once one
    // candidate was ignored, the next would be dropped too even if the any-hit code let it pass.
    Offer->appendStore(SpvOperand(S.Ignored), False);
    Offer->append1(SpvStepOp::FunctionCall, Module.getVoidType(), SpvOperand(AnyHit));
    SpvInstruction *Ignored = Offer->createLoad(S.Ignored);
    Offer->appendBranchConditional(SpvOperand(Ignored), Continue, Commit);
  } else {
    appendHitBranch(Accept, Commit);
  }

  // Commit copies the candidate rather than pointing at it, because the shader can overwrite the
  // candidate variables for a later report before it returns.
  Commit->appendStore(SpvOperand(S.Committed), True);
  appendHitCopy(Commit, S.CandidateHitT, S.CommittedHitT);
  appendHitCopy(Commit, S.CandidateHitKind, S.CommittedHitKind);
  if (S.Attributes)
    appendHitCopy(Commit, S.Attributes, S.CommittedAttributes);
  appendHitBranch(Commit, Continue);

  // The report's result: whether the candidate was accepted.
  std::vector<SpvOperand> Incoming{SpvOperand(False), SpvOperand(Block)};
  // The phi needs one pair for each block that branches to Continue: Block when the distance is
  // outside the interval, Offer when the candidate was ignored, Commit when it was accepted.
  // Accept does not branch there itself, so there are two pairs without any-hit code and three
  // with it.
  if (Offer) {
    Incoming.emplace_back(False);
    Incoming.emplace_back(Offer);
  }
  Incoming.emplace_back(True);
  Incoming.emplace_back(Commit);
  SpvInstruction *Accepted =
      Continue->prependInstruction(Module.createInstruction(SpvStepOp::Phi, Bool, Incoming));
  Report->replaceInstructionUsesWith(Accepted);
  ToErase.push_back(Report);
}

// Every return of the intersection shader ends the traversal, with the
// committed hit when there is one.
void lowerReturn(SpvModule &Module, SpvInstruction *Return, const HitState &S) {
  SpvBlock *Block = Return->getBlock();
  // The return moves to Exit, where both endings meet again, so Block can end in the test of the
  // committed flag.
  SpvBlock *Exit = SpvBlock::splitAfter(Return);
  SpvBlock *WithHit = SpvBlock::create(Block);
  SpvBlock *WithoutHit = SpvBlock::create(WithHit);
  SpvType *Void = Module.getVoidType();
  Block->appendBranchConditional(SpvOperand(Block->createLoad(S.Committed)), WithHit, WithoutHit);
  // The attributes come from the committed copy, since S.Attributes may by now hold those of a
  // later candidate that was rejected. They are written before the call that ends the traversal.
  if (S.Attributes) {
    SpvInstruction *Attributes = WithHit->createLoad(S.CommittedAttributes);
    SpvInstruction *Base = appendFunctionCall(WithHit, "VEM::GetHitAttrBase",
                                              getHitAttributeBaseType(S), {}, SpvRay::ControlConst);
    WithHit->appendStore(SpvOperand(Base), Attributes);
  }
  SpvInstruction *Distance = WithHit->createLoad(S.CommittedHitT);
  SpvInstruction *Kind = WithHit->createLoad(S.CommittedHitKind);
  appendFunctionCall(WithHit, "VEM::EndTraverseShaderCommittedHit", Void, {Distance, Kind}, 0);
  appendHitBranch(WithHit, Exit);
  appendFunctionCall(WithoutHit, "VEM::EndTraverseShader", Void, {}, 0);
  appendHitBranch(WithoutHit, Exit);
}

// A terminate in the any-hit code ends the traversal with the candidate.
void lowerTerminate(SpvModule &Module, SpvInstruction *Terminate, const HitState &S,
                    std::vector<SpvInstruction *> &ToErase) {
  // The candidate on offer is not committed yet at this point, so its values come from the
  // candidate variables and not from the committed ones.
  if (S.Attributes) {
    SpvInstruction *Attributes = SpvInstruction::insertLoadBefore(Terminate, S.Attributes);
    SpvInstruction *Base = insertFunctionCallBefore(
        Terminate, "VEM::GetHitAttrBase", getHitAttributeBaseType(S), {}, SpvRay::ControlConst);
    SpvInstruction::insertStoreBefore(Terminate, SpvOperand(Base), Attributes);
  }
  SpvInstruction *Distance = SpvInstruction::insertLoadBefore(Terminate, S.CandidateHitT);
  SpvInstruction *Kind = SpvInstruction::insertLoadBefore(Terminate, S.CandidateHitKind);
  insertFunctionCallBefore(Terminate, "VEM::TerminateRay", Module.getVoidType(), {Distance, Kind},
                           0);
  // A terminate that ends its block would leave the block without a terminator once erased, so an
  // unreachable takes its place. Other forms have code after them and need none.
  if (isSpvRayBlockTerminator(Terminate->getOpcode()))
    insertSpvBareInstructionBefore(Terminate, SpvOpUnreachable);
  ToErase.push_back(Terminate);
}

void redirectInAnyHitCode(SpvObject *From, SpvObject *To, const std::set<SpvObject *> &AnyHitSet) {
  // Users outside AnyHitSet keep the built-in, as the interval test in lowerReport needs the ray's
  // own limits. A use with a negative Slot is not an operand and stays as it is.
  for (auto &[User, Slot] : From->collectInstructionUsers(AnyHitSet))
    if (Slot >= 0)
      User->setOperand(static_cast<uint32_t>(Slot), SpvOperand(To));
}

} // namespace

void lowerIntersectionWithAnyHit(SpvModule &Module) {
  SpvFunction *AnyHit = makeAnyHitFunction(Module);
  std::set<SpvObject *> AnyHitSet = collectAnyHitSet(Module, AnyHit);
  HitState S = findOrCreateHitState(Module);
  propagateIgnoreIntersection(Module, AnyHitSet, S.Ignored);

  std::vector<SpvInstruction *> ToErase;
  // Lowering adds instructions and splits blocks, so the loop walks a copy of the list. A report
  // needs a following instruction because the split starts there.
  for (SpvInstruction *Report :
       std::vector<SpvInstruction *>(Module.instructionsWithOpcode(SpvRay::OpReportIntersection)))
    if (Report->getBlock() && Report->getNext() && Report->getOperandCount() >= 2)
      lowerReport(Module, Report, S, AnyHit, ToErase);

  // Inside the any-hit code the hit distance and kind are the candidate's.
  if (!AnyHitSet.empty()) {
    redirectInAnyHitCode(S.HitT, S.CandidateHitT, AnyHitSet);
    // With a separate RayTmax, any-hit code may read the distance through either built-in, so both
    // lead to the candidate. If they are one object, the line above has done it.
    if (S.RayTmax != S.HitT)
      redirectInAnyHitCode(S.RayTmax, S.CandidateHitT, AnyHitSet);
    redirectInAnyHitCode(S.HitKind, S.CandidateHitKind, AnyHitSet);
  }

  // Comes after the reports, whose splits can move a return into another block; lowerReturn looks
  // up the block afresh.
  for (SpvInstruction *Return : Module.collectExitPoints())
    lowerReturn(Module, Return, S);

  SpvOpcodeRange Terminations =
      Module.instructionsWithOpcodes({SpvRay::OpTerminateRay, SpvRay::OpTerminateRayNV});
  for (SpvInstruction *Terminate :
       std::vector<SpvInstruction *>(Terminations.begin(), Terminations.end()))
    lowerTerminate(Module, Terminate, S, ToErase);

  lowerIgnoreIntersections(Module, ToErase);
  // Erasing waits until the end because the queued terminates serve as insertion points while they
  // are lowered.
  SpvInstruction::eraseAll(ToErase);
}

} // namespace pxc
