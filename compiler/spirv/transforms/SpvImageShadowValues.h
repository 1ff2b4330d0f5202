//===- SpvImageShadowValues.h - Companion values of images ------*- C++ -*-===//
//
// Some facts about an image or sampler (an input attachment's index,
// whether a sampler needs range expansion, the z slice of a 2D view of a
// 3D image) cannot travel with the descriptor on this target. A shadow is a
// scalar value kept beside every image-holding object a step cares about:
// through loads, access chains, copies, local variables and function
// calls, where each image-holding parameter gets a shadow parameter and
// every call site passes the shadow of its argument.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/model/SpvObject.h"

#include <functional>
#include <map>
#include <string>

namespace pxc {

class SpvModule;
class SpvType;
class SpvVariable;

// Image-holding object -> its shadow, in the keys' creation order.
using ImageShadowMap = std::map<SpvObject *, SpvObject *, SpvSerialOrder>;

struct ImageShadowRequest {
  // Follow the Sampler operand of OpSampledImage (OpImage is then not
  // followed) rather than the Image operand.
  bool FollowSampler = false;
  // Appended to an object's name to name its shadow parameter or copy.
  std::string Suffix;
  // True for a value used the way the step cares about.
  std::function<bool(SpvObject &)> IsRelevant;
  // The shadow of a module-level image variable; null, reported, on failure.
  std::function<SpvObject *(SpvVariable &)> MakeShadow;
  // The scalar type of a shadow value.
  SpvType *ShadowType = nullptr;
};

// Fills Map with the shadow of every relevant image-holding object and of
// every value derived from one. False, reported on the compile's error
// channel, when the module uses an image in a way the walk does not know.
bool addImageShadowValues(SpvModule &Module, const ImageShadowRequest &Request,
                          ImageShadowMap &Map);

} // namespace pxc
