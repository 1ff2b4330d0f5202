// Input the translation cannot handle ends the compile: translateModule
// answers false with one message on the error channel, and nothing on the
// way dereferences a missing value.
#include "SpvShaderModuleFixture.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/translate/SpvToLlvmTranslator.h"

#include <functional>

namespace pxc::test {
namespace {

#ifdef SPV_TRANSLATE_SHADER_DIR

// Storage classes and one opcode under their SPIR-V numbers. An unscoped enum over uint32_t passes
// as it stands to the helpers' uint32_t parameters. The numbers come back in the messages: Generic
// is 8, and its case expects "storage class 8".
enum : uint32_t { Private = 6, UniformConstant = 0, Generic = 8, OpReturnValue = 254 };

SpvVariable *addGlobal(SpvModule &M, SpvType *Pointee, uint32_t StorageClass) {
  // The pointer type and the variable get the same storage class, so the two agree and a failing
  // case fails on the class or the pointee alone.
  auto *V =
      new SpvVariable(SpvType::getPointerTo(Pointee, StorageClass), StorageClass, nullptr, nullptr);
  M.addEntity(V, 0);
  // The case loop below has no pass that names objects, so the helpers name the ones they add.
  V->assignDefaultName();
  return V;
}

// An entry point of Model whose only block ends in Terminator (made by the
// callback from the module and the block).
SpvEntryPoint *addEntryPoint(SpvModule &M, uint32_t Model, SpvType *Return,
                             const std::function<void(SpvModule &, SpvBlock *)> &Body) {
  SpvType *Type = SpvType::getFunctionType(Return, {});
  auto *Entry = new SpvEntryPoint(Model, Type, 0);
  M.addEntity(Entry, 0);
  // The entry point stands beside the one read from empty.frag, hence the name.
  Entry->setName("second");
  auto *Block = new SpvBlock(Entry);
  M.addEntity(Block, 0);
  Block->assignDefaultName();
  // Body runs once the block is in the module and must append the terminator too, as nothing is
  // appended after it.
  Body(M, Block);
  return Entry;
}

// A compute entry point that runs Opcode on Operands (a 32-bit result),
// then returns.
void addInstruction(SpvModule &M, uint32_t Opcode, std::vector<SpvOperand> Operands) {
  SpvType *Uint = M.getIntType(32, false);
  // An empty list becomes the single constant 1, so a row can pass {} for a conversion and still
  // give it an operand.
  if (Operands.empty())
    Operands.push_back(SpvOperand(M.getUintConstant(1)));
  // Capturing by reference is sound because addEntryPoint calls the body before it returns. The
  // inner M is the same module as the outer one.
  addEntryPoint(M, 5, M.getVoidType(), [&](SpvModule &M, SpvBlock *Block) {
    Block->append(M.createInstruction(Opcode, Uint, Operands));
    Block->append(M.createInstruction(253, nullptr, {}));
  });
}

class TranslateFailuresTest : public SpvShaderModuleTest {};

// Each row starts from its own copy of empty.frag, damages it through Break and translates it. It
// passes when the translation answers false and leaves exactly one message that contains Message.
TEST_F(TranslateFailuresTest, UntranslatableInputEndsTheCompile) {
  const struct {
    const char *Name;
    // Runs on the model after the read and before the translator is made, so a case need not be
    // expressible in words that the reader accepts.
    std::function<void(SpvModule &)> Break;
    const char *Message; // a part of the one message
  } Cases[] = {
      {"queue type", [](SpvModule &M) { addGlobal(M, M.findOrAddType(SpvTypeQueue()), Private); },
       "cannot translate a type of kind 17"},
      {"pipe type", [](SpvModule &M) { addGlobal(M, M.findOrAddType(SpvTypePipe(0)), Private); },
       "cannot translate a type of kind 18"},
      {"24-bit float constant",
       [](SpvModule &M) {
         // No variable or instruction uses this constant; the failure is expected all the same.
         M.findOrAddConstant(SpvConstantFloat(M.findOrAddType(SpvTypeFloat(24)), 0));
       },
       "24-bit float"},
      {"leftover specialisation constant operation",
       [](SpvModule &M) { M.findOrAddConstant(SpvSpecConstantOp(M.getIntType(32, false), 128)); },
       "specialisation constant operation"},
      {"storage class outside the table",
       [](SpvModule &M) { addGlobal(M, M.getFloatType(32), Generic); }, "storage class 8"},
      {"image format above 41",
       [](SpvModule &M) {
         // The 50 is the image format, the number the message repeats; the 2 on either side of it
         // is not part of the case.
         SpvType *Image =
             SpvType::getImageTypeFor(M.getFloatType(32), 1, 0, false, false, 2, 50, 2);
         addGlobal(M, Image, UniformConstant);
       },
       "image format 50"},
      {"execution model without a name",
       [](SpvModule &M) {
         // The body is a bare return, so the execution model is the only thing left to refuse.
         addEntryPoint(M, 5366, M.getVoidType(), [](SpvModule &M, SpvBlock *Block) {
           Block->append(M.createInstruction(253, nullptr, {}));
         });
       },
       "execution model 5366"},
      {"value-map miss",
       [](SpvModule &M) {
         // The function type returns Uint, so that returning a value fits it and only the missing
         // value is at fault.
         SpvType *Uint = M.getIntType(32, false);
         addEntryPoint(M, 4, Uint, [Uint](SpvModule &M, SpvBlock *Block) {
           // Returns the result of an instruction that no block holds.
           SpvInstruction *Orphan = M.createInstruction(128, Uint, {});
           // The orphan is created but never appended, so walking the block gives it no LLVM value
           // before the return asks for one.
           Block->append(M.createInstruction(OpReturnValue, nullptr, {SpvOperand(Orphan)}));
         });
       },
       "has no value for"},
      // Opcodes that no handler translates and no step removes.
      {"OpSatConvertSToU", [](SpvModule &M) { addInstruction(M, 118, {}); },
       "cannot translate opcode 118: it is not supported."},
      {"OpSatConvertUToS", [](SpvModule &M) { addInstruction(M, 119, {}); },
       "cannot translate opcode 119: it is not supported."},
      {"OpAtomicFAddEXT", [](SpvModule &M) { addInstruction(M, 6035, {}); },
       "cannot translate opcode 6035: it is not supported."},
      {"group operation outside 0-3",
       [](SpvModule &M) {
         // The literal 7 is the group operation; the constant 3 merely fills the operands around
         // it.
         SpvObject *Three = M.getUintConstant(3);
         addInstruction(M, 349, {SpvOperand(Three), SpvOperand::literal(7), SpvOperand(Three)});
       },
       "group operation 7"},
      {"atomic on private memory",
       [](SpvModule &M) {
         // The pointer leads to storage class 6, the number in the message. Zero fills the three
         // remaining operands.
         SpvVariable *Counter = addGlobal(M, M.getIntType(32, false), Private);
         SpvObject *Zero = M.getUintConstant(0);
         addInstruction(
             M, 234, {SpvOperand(Counter), SpvOperand(Zero), SpvOperand(Zero), SpvOperand(Zero)});
       },
       "atomic on storage class 6"},
      {"struct index that is not a constant",
       [](SpvModule &M) {
         SpvType *Uint = M.getIntType(32, false);
         SpvVariable *Index = addGlobal(M, Uint, Private);
         SpvVariable *Pair = addGlobal(M, M.findOrAddType(SpvTypeStruct({Uint, Uint})), Private);
         addEntryPoint(M, 5, M.getVoidType(), [=](SpvModule &M, SpvBlock *Block) {
           // Unlike the orphan above, the load is put into the block, so the index does have a
           // value and is wrong only in not being a constant.
           SpvInstruction *Load = M.createInstruction(61, Uint, {SpvOperand(Index)});
           Block->append(Load);
           Block->append(M.createInstruction(65, SpvType::getPointerTo(Uint, Private),
                                             {SpvOperand(Pair), SpvOperand(Load)}));
           Block->append(M.createInstruction(253, nullptr, {}));
         });
       },
       "struct index that is not a constant"},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Context, error channel and compile context are new for each row, so the count of one message
    // below covers this row alone. The translator is declared last and therefore destroyed first,
    // before the module and the LLVM context it works on.
    llvm::LLVMContext CaseCtx;
    CompileErrorChannel CaseErrors(CaseCtx);
    SpvCompileContext CaseContext(&Driver.Request, CaseCtx);
    {
      // The bytes, the words and the reader end with this block; the module lives on in
      // CaseContext.
      std::ifstream In(std::string(SPV_TRANSLATE_SHADER_DIR) + "/empty.frag.spv", std::ios::binary);
      std::vector<char> Bytes((std::istreambuf_iterator<char>(In)),
                              std::istreambuf_iterator<char>());
      // The division drops a tail shorter than one word.
      std::vector<uint32_t> CaseWords(Bytes.size() / 4);
      std::memcpy(CaseWords.data(), Bytes.data(), CaseWords.size() * 4);
      CaseContext.adoptModule(std::make_unique<SpvModule>());
      SpvBinaryReader Reader(*CaseContext.getModule(), CaseWords, CaseCtx);
      ASSERT_TRUE(Reader.read());
    }
    SpvModule &M = *CaseContext.getModule();
    C.Break(M);
    SpvToLlvmTranslator T(M, CaseCtx);
    EXPECT_FALSE(T.translateModule());
    // An assertion rather than an expectation, because firstError below needs a message to be
    // there.
    ASSERT_TRUE(CaseErrors.hasErrors());
    // A second message would mean that the translation went on after its first failure.
    EXPECT_EQ(CaseErrors.errors().size(), 1u) << CaseErrors.text();
    EXPECT_NE(CaseErrors.firstError().find(C.Message), std::string::npos) << CaseErrors.text();
  }
}

#endif

} // namespace
} // namespace pxc::test
