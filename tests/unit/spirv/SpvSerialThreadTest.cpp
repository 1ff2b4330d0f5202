// Compiles run on several threads, each on a module of its own; the serial
// counter is the only thing they share. scripts/sanitize-spirv.sh runs this
// under ThreadSanitizer.

#include "SpvModelFixture.h"

#include <algorithm>
#include <thread>

using namespace pxc;
using namespace pxc::test;

namespace {

std::vector<uint64_t> buildModule(unsigned Rounds) {
  std::vector<uint64_t> Serials;
  SpvModule M;
  SpvType *Int = M.getIntType(32, true);
  for (unsigned I = 0; I < Rounds; ++I) {
    SpvType *Vec = SpvType::getVectorOf(2 + I % 3, Int);
    SpvConstant *C = Vec->getConstantOfValue(static_cast<int32_t>(I));
    auto *Var = new SpvVariable(SpvType::getPointerTo(Vec, 6), 6, nullptr, C);
    M.addEntity(Var, 0);
    Serials.push_back(Var->getSerial());
    Serials.push_back(C->getSerial());
    std::unique_ptr<SpvObject> Clone(Var->clone());
    Serials.push_back(Clone->getSerial());
  }
  return Serials;
}

TEST(SpvSerialThreadTest, ThreadsTakeDistinctSerials) {
  std::vector<uint64_t> A, B;
  std::thread First([&] { A = buildModule(400); });
  std::thread Second([&] { B = buildModule(400); });
  First.join();
  Second.join();
  std::vector<uint64_t> All = A;
  All.insert(All.end(), B.begin(), B.end());
  std::sort(All.begin(), All.end());
  EXPECT_EQ(std::adjacent_find(All.begin(), All.end()), All.end()) << "a serial was taken twice";
  // Within one thread, creation order is serial order.
  for (size_t I = 2; I < A.size(); I += 3)
    EXPECT_LT(A[I - 2], A[I]) << "a clone comes after its source";
}

TEST(SpvSerialThreadTest, SerialsAre64BitsWide) {
  SpvTypeInt Int(8, false);
  static_assert(sizeof(Int.getSerial()) == 8, "the serial counter must not wrap");
  EXPECT_GT(SpvTypeInt(8, false).getSerial(), Int.getSerial());
}

} // namespace
