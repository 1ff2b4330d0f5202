// The encoder over the simulation model: register programs of the encoder
// core run by the model library's command adapter instead of a VPU node.
// The caller writes the SET_PARAM and ENC_PIC register blocks itself
// (GetEncodeParam 16 and 17); CreateEncoder and Encode send them. Pictures,
// the result area and the fence word are resources of the simulation
// resource manager, addressed in model memory.
#pragma once

#include <cstdint>

#include "codec_interfaces.h"
#include "resource_ipcmodel_abi.h"
#include "vpu_resource.h"

class IPCModelEncoder : public IEncoder {
public:
  static constexpr uint32_t kMaxReferences = 8;
  static constexpr uint32_t kSetParamWords = 25;
  static constexpr uint32_t kSetParamResultWords = 5;
  static constexpr uint32_t kEncPicWords = 26;
  static constexpr uint32_t kEncPicResultWords = 7;
  static constexpr uint32_t kHeaderBytes = 48;
  static constexpr uint32_t kPayloadOffset = 4096;

  enum : uint32_t {
    FLAGS_SKIP_WAIT_INTERRUPT = 1,
    FLAGS_ENABLE_FENCE_SYNC = 2,
    FLAGS_USE_RESULT_BUFFER = 4,
  };

  // Keeps the manager (not owned); takes the model library from it, when it
  // has one.
  explicit IPCModelEncoder(IVPUResourceManager *resource_manager);
  // Runs DestroyEncoder.
  ~IPCModelEncoder() override;
  IPCModelEncoder(const IPCModelEncoder &) = delete;
  IPCModelEncoder &operator=(const IPCModelEncoder &) = delete;

  int32_t CreateEncoder(CodecPixFmt format) override;
  int32_t Encode(EncodeInfoEx const &info) override;
  int32_t DestroyEncoder() override;
  int32_t GetEncodeParam(EncodeParamIndexType index, void *param) override;
  int32_t SetEncodeParam(EncodeParamIndexType index, void *param) override;

private:
  // Steps; 0 success, -1 failure (1 where a resource was refused).
  int SendCmdCreateInstance();
  int SendCmdSetParam();
  int SendCmdGetResult();
  int SendCmdEncPic();
  int SendCmdGetEncPicResult();
  // Step F: arms the fence word and writes its and the result area's
  // addresses into block at fence_word and result_word.
  int ArmFence(uint32_t *block, uint32_t fence_word, uint32_t result_word);
  // Step W: the fence word's value into *value.
  int ReadFence(uint32_t *value);
  // Builds program type from block into m_cmd_buf and runs operation op;
  // -1 with the logs of the caller's texts on failure.
  int RunOperation(uint32_t type, uint32_t *block, uint32_t words, uint32_t op,
                   const char *build_error, const char *op_error);
  void ScanSetParamAnswer(uint32_t result_size) const;
  // Copies the result area's words into out (those of keep, by index).
  int ReadResultArea(uint32_t *out, const bool *keep, uint32_t words);
  int CreateResource(_VPUResource *resource, uint32_t width, uint32_t height, uint32_t size);
  void DestroyResource(_VPUResource *resource);
  bool HasLibrary() const;

  uint64_t m_adapter_handle = 0;
  void *m_ipcmodel_libh = nullptr;
  uint8_t *m_cmd_buf = nullptr;
  uint8_t *m_result_buf = nullptr;
  uint32_t m_reference_count = 0;
  _VPUResource m_reference_resources[kMaxReferences] = {};
  _VPUResource m_result_resource = {};
  _VPUResource m_fence_sync_resource = {};
  uint32_t m_fence_signal_value = 0;
  uint32_t m_fence_done_value = 0;
  uint32_t m_flags = 0;
  IVPUResourceManager *m_resource_manager;
  // The four register records, back to back; callers reach them through
  // GetEncodeParam.
  uint32_t m_set_param_regs[kSetParamWords] = {};
  uint32_t m_set_param_result[kSetParamResultWords] = {};
  uint32_t m_enc_pic_regs[kEncPicWords] = {};
  uint32_t m_enc_pic_result[kEncPicResultWords] = {};
  ipcmodel_abi::AdapterInitFn m_adapter_init = nullptr;
  ipcmodel_abi::AdapterFiniFn m_adapter_fini = nullptr;
  ipcmodel_abi::AdapterOpsFn m_adapter_ops = nullptr;
};
