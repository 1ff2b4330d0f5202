/*
 * Looks a built-in number up in a fixed table and returns its name, or null if the number is not
 * refused.
 */
#include "spirv/translate/SpvRayTracingBuiltIns.h"

#include "spirv/translate/SpvTranslatorConstants.h"

namespace pxc {

namespace {

constexpr struct {
  uint32_t BuiltIn;
  const char *Name;
} UnprovidedRayTracingInputs[] = {
    {5319, "LaunchIdKHR"},         {5320, "LaunchSizeKHR"},
    {5321, "WorldRayOriginKHR"},   {5322, "WorldRayDirectionKHR"},
    {5323, "ObjectRayOriginKHR"},  {5324, "ObjectRayDirectionKHR"},
    {5325, "RayTminKHR"},          {5327, "InstanceCustomIndexKHR"},
    {5330, "ObjectToWorldKHR"},    {5331, "WorldToObjectKHR"},
    {5333, "HitKindKHR"},          {5351, "IncomingRayFlagsKHR"},
    {5352, "RayGeometryIndexKHR"}, {6021, "CullMaskKHR"},
};

} // namespace

// A number in the table gives its name whatever the execution model; only 6 depends on it, giving
// InstanceId for ModelIntersection, ModelAnyHit and ModelClosestHit and null elsewhere.
const char *getUnprovidedRayTracingInput(uint32_t BuiltIn, uint32_t ExecutionModel) {
  for (const auto &Input : UnprovidedRayTracingInputs)
    if (Input.BuiltIn == BuiltIn)
      return Input.Name;
  // Elsewhere the instance id is the graphics one.
  if (BuiltIn == 6 &&
      (ExecutionModel == spvtr::ModelIntersection || ExecutionModel == spvtr::ModelAnyHit ||
       ExecutionModel == spvtr::ModelClosestHit))
    return "InstanceId";
  return nullptr;
}

} // namespace pxc
