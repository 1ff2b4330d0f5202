// Reads and drives what a TIDE6 encoder keeps to itself.
#pragma once

#include <cstddef>
#include <memory>

#include "tide627/tide627_encoder.h"
#include "tide677/tide677_encoder.h"

// The accessors are templates, so one set serves both encoder types; each needs just the members
// it names.
class Tide6EncoderTestPeer {
public:
  template <typename Encoder> static int32_t InstanceId(Encoder &encoder) {
    return encoder.m_instance_id.load();
  }
  template <typename Encoder> static int32_t InstanceIndex(Encoder &encoder) {
    return encoder.m_instance_index;
  }
  template <typename Encoder> static uint32_t CmdCodecType(Encoder &encoder) {
    return encoder.m_cmd_codec_type;
  }
  // Looks the pool up with find, so an attribute without a pool counts as 0 and asking does not
  // create one.
  template <typename Encoder> static size_t PoolSize(Encoder &encoder, MemAttribute attribute) {
    const auto pool = encoder.m_buffer_pools.find(attribute);
    return pool == encoder.m_buffer_pools.end() ? 0 : pool->second.size();
  }
  template <typename Encoder>
  static std::shared_ptr<BufferResource> Pooled(Encoder &encoder, MemAttribute attribute,
                                                size_t i) {
    // i must be below PoolSize for the same attribute. The returned pointer shares ownership, so
    // the buffer stays alive while a test holds it.
    return encoder.m_buffer_pools.at(attribute).at(i);
  }
  template <typename Encoder> static VpuDeviceInteraction &Node(Encoder &encoder) {
    return *encoder.m_device;
  }
  // Sets the flag alone: no slot is opened and no buffer acquired.
  template <typename Encoder> static void MarkCreated(Encoder &encoder) {
    encoder.m_encoder_created = 1;
  }
  // Takes an instance slot on the node, as creation does first.
  template <typename Encoder> static bool OpenSlot(Encoder &encoder) {
    return encoder.m_device->OpenInstanceId(encoder.m_instance_index);
  }
  template <typename Encoder>
  static void SetTransform(Encoder &encoder, uint32_t rotation, uint32_t mirror) {
    // Written straight to the members, bypassing SetEncodeParam.
    encoder.m_rotation = rotation;
    encoder.m_mirror = mirror;
  }
  // Acquires the result buffer's memory, as sequence set-up does.
  template <typename Encoder>
  static std::shared_ptr<BufferResource> ResultBuffer(Encoder &encoder) {
    // Memory is acquired on the first call only; later calls return the same buffer. Null means
    // that acquiring failed.
    if (!encoder.m_result_buffer->HasCodecBuffer() &&
        !encoder.m_result_buffer->BufferResourceInit())
      return nullptr;
    return encoder.m_result_buffer;
  }
};
