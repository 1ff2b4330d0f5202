//===- ComputeKernelRecordTest.cpp - Release of graphics kernel records ---===//
//
// GLSLFreeComputeKernel on zero records, fully populated graphics records and
// records holding a compiled program: everything is released once, which the
// sanitizer build (MIVO_SANITIZE) checks block by block, and the back end's
// live programs go back to where they were.
//
//===----------------------------------------------------------------------===//
#include "compute_program.h"
#include "kld_polyvex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

template <typename T> T *allocate(size_t Count) {
  return static_cast<T *>(calloc(Count, sizeof(T)));
}

PolyvexDebugAttribute *attribute(uint32_t Code, uint32_t Form, PolyvexDebugAttribute *Next) {
  auto *A = static_cast<PolyvexDebugAttribute *>(malloc(sizeof(PolyvexDebugAttribute)));
  memset(A, 0xA5, sizeof(*A)); // what malloc may give; only the listed fields are set
  A->next = Next;
  A->code = Code;
  A->form = Form;
  if (Form == 0)
    A->value.string = strdup("owned text");
  else
    A->value.word = 42; // a constant or an entry number, never freed
  return A;
}

// Two records: one with a string, a constant and a reference attribute, one
// without attributes.
void *debugRecords() {
  auto *Second = static_cast<PolyvexDebugDie *>(calloc(1, sizeof(PolyvexDebugDie)));
  auto *First = static_cast<PolyvexDebugDie *>(calloc(1, sizeof(PolyvexDebugDie)));
  First->next = Second;
  First->attributes = attribute(0x03, 0, attribute(0x3b, 1, attribute(0x49, 2, nullptr)));
  auto **Head = static_cast<PolyvexDebugDie **>(malloc(sizeof(PolyvexDebugDie *)));
  *Head = First;
  return Head;
}

// A graphics record with every table the writer and the compile entry
// points fill.
ComputeKernel *populatedGraphicsRecord() {
  ComputeKernel *K = allocate<ComputeKernel>(1);
  K->name = strdup("main");
  K->linkName = strdup("_Z4mainv");
  K->resourceCount = 2;
  K->resources = allocate<ResourceInfo>(2);
  K->resources[0].name = strdup("ubo");
  K->resources[1].name = strdup("ssbo");
  K->constDwordCount = 8;
  K->constMask = allocate<uint32_t>(1);
  K->constData = allocate<uint32_t>(8);
  K->insts = allocate<PolyvexInst>(3);
  K->privateBlockCount = 1;
  K->privateBlocks = allocate<PrivateBlock>(2);
  K->samplerCount = 2;
  K->samplerSources = allocate<uint32_t>(4);
  K->localBlockCount = 1;
  K->localBlocks = allocate<LocalBlock>(1);
  // Three banks with ranges, all in one allocation.
  uint32_t *Ranges = allocate<uint32_t>(6);
  for (unsigned Bank : {3u, 7u, 40u}) {
    InputRangeGroup &Group = K->inputRangeGroups[Bank];
    Group.rangeCount = 1;
    Group.ranges = Ranges;
    Ranges += 2;
  }
  K->outputSlotCount = 40;
  K->outputMaskWords = 2;
  K->outputMask = allocate<uint32_t>(2);
  K->entryReturnIndex = 7;
  K->rayObjectCount = 2;
  K->rayObjects = allocate<RayObject>(2);
  K->rayRangeCount = 1;
  K->rayRanges = allocate<uint32_t>(2);
  K->debugInfo = debugRecords();
  K->compileLog = strdup("compiled");
  K->bindingCountA = 2;
  K->bindings = calloc(2, 16);
  return K;
}

class FreeComputeKernel : public ::testing::Test {
protected:
  void SetUp() override {
    LivePrograms = KLDStandInLiveHwPrograms();
    RejectedCleanups = KLDStandInRejectedCleanups();
  }
  void TearDown() override {
    EXPECT_EQ(KLDStandInLiveHwPrograms(), LivePrograms);
    EXPECT_EQ(KLDStandInRejectedCleanups(), RejectedCleanups);
  }

  unsigned LivePrograms = 0;
  unsigned RejectedCleanups = 0;
};

TEST_F(FreeComputeKernel, ReleasesEveryKindOfRecordCompletely) {
  struct Row {
    const char *Name;
    ComputeKernel *(*Make)();
    bool CompiledProgram;
  };
  const Row Rows[] = {
      {"zero record (a dropped kernel)", [] { return allocate<ComputeKernel>(1); }, false},
      // entryReturnIndex sits in the upper half of the word at +3600.
      {"zero record with an entry return index",
       [] {
         ComputeKernel *K = allocate<ComputeKernel>(1);
         K->entryReturnIndex = 1;
         return K;
       },
       false},
      {"populated graphics record", populatedGraphicsRecord, false},
      {"populated graphics record with a compiled program", populatedGraphicsRecord, true},
      {"zero record with a compiled program", [] { return allocate<ComputeKernel>(1); }, true},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    ComputeKernel *K = R.Make();
    ASSERT_NE(K, nullptr);
    if (R.CompiledProgram) {
      ASSERT_EQ(KLDStandInMakeHwProgram(&K->hwProgram), 0);
      EXPECT_EQ(KLDStandInLiveHwPrograms(), LivePrograms + 1);
    }
    GLSLFreeComputeKernel(nullptr, K);
    EXPECT_EQ(KLDStandInLiveHwPrograms(), LivePrograms);
  }
}

TEST_F(FreeComputeKernel, HandsTheContextToTheBackEnd) {
  KLDPolyvexContext *Context = KLDPolyvexCreateContext(
      0, [](size_t Size) { return calloc(1, Size); }, free, nullptr, nullptr, nullptr, nullptr,
      nullptr);
  ASSERT_NE(Context, nullptr);
  ComputeKernel *K = populatedGraphicsRecord();
  ASSERT_EQ(KLDStandInMakeHwProgram(&K->hwProgram), 0);
  GLSLFreeComputeKernel(Context, K);
  EXPECT_EQ(KLDStandInLiveHwPrograms(), LivePrograms);
  EXPECT_EQ(KLDPolyvexDestroyContext(Context), 0);
}

TEST_F(FreeComputeKernel, TablesMovedOutStayWithTheirNewOwner) {
  ComputeKernel *K = populatedGraphicsRecord();
  // A caller that takes the resources and the debug records leaves null.
  ResourceInfo *Resources = K->resources;
  void *Debug = K->debugInfo;
  K->resources = nullptr;
  K->debugInfo = nullptr;
  GLSLFreeComputeKernel(nullptr, K);
  EXPECT_STREQ(Resources[1].name, "ssbo");
  free(Resources[0].name);
  free(Resources[1].name);
  free(Resources);
  // Released on their own through a record that holds only them.
  ComputeKernel *Holder = allocate<ComputeKernel>(1);
  Holder->debugInfo = Debug;
  GLSLFreeComputeKernel(nullptr, Holder);
}

TEST_F(FreeComputeKernel, NullDoesNothing) { GLSLFreeComputeKernel(nullptr, nullptr); }

} // namespace
