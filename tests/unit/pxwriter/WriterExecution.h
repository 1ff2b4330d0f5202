// Runs a kernel two ways and compares the program-scope memory afterwards:
// the writer's records in the stand-in back end, and the LLVM function in
// LLVM's interpreter. The kernel takes no arguments; it reads and writes
// addrspace(1) globals, which both sides start with the same bytes.
#pragma once

#include "RecordExecution.h"
#include "WriterPassRun.h"

#include "llvm/ExecutionEngine/ExecutionEngine.h"
#include "llvm/ExecutionEngine/GenericValue.h"
#include "llvm/ExecutionEngine/Interpreter.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace pxc::test {

// Bytes of named globals before the run.
using GlobalBytes = std::map<std::string, std::vector<uint8_t>>;

template <typename T> std::vector<uint8_t> bytesOf(std::initializer_list<T> Values) {
  std::vector<uint8_t> Bytes(Values.size() * sizeof(T));
  std::memcpy(Bytes.data(), Values.begin(), Bytes.size());
  return Bytes;
}

// Runs the writer over R's kernel; its one record, or null with Problem
// saying why there is none.
inline const ComputeKernel *writeOneKernel(WriterPassRun &R, std::string &Problem) {
  if (!R.M) {
    Problem = "the kernel does not parse";
    return nullptr;
  }
  R.run();
  if (R.Errors.hasErrors() || R.Program.kernelCount != 1 || !R.Program.kernels[0].insts) {
    Problem = "no record: " + R.Errors.text();
    return nullptr;
  }
  return &R.Program.kernels[0];
}

struct ExecutionOutcome {
  bool Ran = false;
  std::string Problem; // why the comparison could not be made
  std::vector<uint8_t> Records, Interpreter;
  std::string Difference; // the first global whose bytes differ, empty when equal
};

class WriterExecution {
public:
  static constexpr uint64_t DataAddress = 0x1000000000ull;
  static constexpr uint64_t StepLimit = 1000000;

  // Kernel is the IR of a module with one kernel @k.
  static ExecutionOutcome run(llvm::StringRef Kernel, const GlobalBytes &Inputs) {
    ExecutionOutcome Out;
    WriterPassRun R(Kernel);
    if (!R.M)
      return fail(Out, "the kernel does not parse");
    R.run();
    if (R.Errors.hasErrors())
      return fail(Out, "the writer refused the kernel: " + R.Errors.text());
    const ComputeProgram &P = R.Program;
    if (P.kernelCount != 1 || !P.kernels[0].insts)
      return fail(Out, "the writer wrote no records");
    std::vector<uint8_t> Data(P.globalData, P.globalData + P.globalDataSize);
    Data.resize(Data.size() + 16); // room for a stray store to show up
    for (const auto &Entry : Inputs) {
      const ProgramGlobal *G = find(P, Entry.first);
      if (!G || G->offset + Entry.second.size() > P.globalDataSize)
        return fail(Out, "no program global " + Entry.first + " of that size");
      std::memcpy(Data.data() + G->offset, Entry.second.data(), Entry.second.size());
    }
    std::vector<uint8_t> Before = Data;

    const ComputeKernel &K = P.kernels[0];
    WorkItem W = makeWorkItem(K.insts);
    if (KLDStandInMapGlobal(W.get(), DataAddress, Data.data(), Data.size()) != 0)
      return fail(Out, "the data block cannot be mapped");
    const uint32_t Slot = K.globalDataBaseSlot;
    KLDStandInSetRegister(W.get(), 2, 2, Slot / 4, Slot % 4, static_cast<uint32_t>(DataAddress));
    KLDStandInSetRegister(W.get(), 2, 2, (Slot + 1) / 4, (Slot + 1) % 4,
                          static_cast<uint32_t>(DataAddress >> 32));
    loadConstants(W.get(), K);
    int Status = KLDStandInRun(W.get(), StepLimit, 0);
    if (Status != KLD_STANDIN_FINISHED)
      return fail(Out, std::string("the records did not run to the end: ") +
                           KLDStandInRunMessage(W.get()) + "\n" + R.listing());
    Out.Records = Data;

    std::string Problem;
    Out.Interpreter = interpret(Kernel, R.M->getDataLayoutStr(), P, Before, Problem);
    if (!Problem.empty())
      return fail(Out, Problem);
    Out.Ran = true;
    Out.Difference = firstDifference(P, Out.Records, Out.Interpreter);
    if (!Out.Difference.empty())
      Out.Difference += "\n" + R.listing();
    return Out;
  }

  // The record's constant data in the constant bank (kind 2, bank 18),
  // where the runtime puts it.
  static void loadConstants(KLDStandInWorkItem *W, const ComputeKernel &K) {
    if (!K.constData || !K.constMask)
      return;
    for (uint32_t Slot = 0; Slot < K.constDwordCount; ++Slot)
      if (K.constMask[Slot / 32] & (1u << (Slot % 32)))
        KLDStandInSetRegister(W, 2, 18, Slot / 4, Slot % 4, K.constData[Slot]);
  }

private:
  static ExecutionOutcome &fail(ExecutionOutcome &Out, std::string Why) {
    Out.Problem = std::move(Why);
    return Out;
  }

  static const ProgramGlobal *find(const ComputeProgram &P, llvm::StringRef Name) {
    for (uint32_t I = 0; I < P.globalCount; ++I)
      if (P.globals[I].name && Name == P.globals[I].name)
        return &P.globals[I];
    return nullptr;
  }

  // The data block as the interpreter leaves it: Before with every program
  // global's bytes replaced by the interpreter's.
  static std::vector<uint8_t> interpret(llvm::StringRef Kernel, llvm::StringRef Layout,
                                        const ComputeProgram &P, const std::vector<uint8_t> &Before,
                                        std::string &Problem) {
    llvm::LLVMContext Ctx;
    std::unique_ptr<llvm::Module> M = parseIR(Ctx, Kernel, Layout);
    if (!M) {
      Problem = "the kernel does not parse for the interpreter";
      return {};
    }
    llvm::Module *Raw = M.get();
    castThroughIntegers(*Raw);
    std::string Error;
    std::unique_ptr<llvm::ExecutionEngine> EE(llvm::EngineBuilder(std::move(M))
                                                  .setEngineKind(llvm::EngineKind::Interpreter)
                                                  .setErrorStr(&Error)
                                                  .create());
    if (!EE) {
      Problem = "no interpreter: " + Error;
      return {};
    }
    auto globalMemory = [&](const ProgramGlobal &G) -> uint8_t * {
      llvm::GlobalVariable *V = Raw->getGlobalVariable(G.name, true);
      return V ? static_cast<uint8_t *>(EE->getPointerToGlobal(V)) : nullptr;
    };
    for (uint32_t I = 0; I < P.globalCount; ++I)
      if (uint8_t *Memory = globalMemory(P.globals[I]))
        std::memcpy(Memory, Before.data() + P.globals[I].offset, P.globals[I].size);
    llvm::Function *F = Raw->getFunction("k");
    if (!F) {
      Problem = "no kernel @k";
      return {};
    }
    EE->runFunction(F, {});
    std::vector<uint8_t> After = Before;
    for (uint32_t I = 0; I < P.globalCount; ++I)
      if (uint8_t *Memory = globalMemory(P.globals[I]))
        std::memcpy(After.data() + P.globals[I].offset, Memory, P.globals[I].size);
    return After;
  }

  // The interpreter has no addrspacecast; all spaces are host memory to it,
  // so a cast is the same address as an integer.
  static void castThroughIntegers(llvm::Module &M) {
    std::vector<llvm::AddrSpaceCastInst *> Casts;
    for (llvm::Function &F : M)
      for (llvm::Instruction &I : llvm::instructions(F))
        if (auto *Cast = llvm::dyn_cast<llvm::AddrSpaceCastInst>(&I))
          Casts.push_back(Cast);
    llvm::Type *Int64 = llvm::Type::getInt64Ty(M.getContext());
    for (llvm::AddrSpaceCastInst *Cast : Casts) {
      auto *Address = new llvm::PtrToIntInst(Cast->getOperand(0), Int64, "", Cast);
      auto *Pointer = new llvm::IntToPtrInst(Address, Cast->getType(), "", Cast);
      Cast->replaceAllUsesWith(Pointer);
      Cast->eraseFromParent();
    }
  }

  static std::string firstDifference(const ComputeProgram &P, const std::vector<uint8_t> &A,
                                     const std::vector<uint8_t> &B) {
    for (size_t Byte = 0; Byte < A.size() && Byte < B.size(); ++Byte) {
      if (A[Byte] == B[Byte])
        continue;
      std::string Where = "byte " + std::to_string(Byte);
      for (uint32_t I = 0; I < P.globalCount; ++I) {
        const ProgramGlobal &G = P.globals[I];
        if (Byte >= G.offset && Byte < G.offset + G.size)
          Where = std::string(G.name) + " + " + std::to_string(Byte - G.offset);
      }
      return Where + ": records " + std::to_string(A[Byte]) + ", interpreter " +
             std::to_string(B[Byte]);
    }
    return "";
  }
};

} // namespace pxc::test
