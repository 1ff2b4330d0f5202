//===- OCLTargetLists.cpp - Extension and feature words of a compile ------===//
#include "api/ocl/OCLTargetLists.h"

#include "api/ocl/OCLOptions.h"

namespace pxc {
namespace ocl {

// The list opens with a space, as do the feature words, so it can be appended to another word list
// without running into its last word. The text is a string literal, so callers must not free it.
const char *getOCLExtensionList() {
  return " cl_khr_3d_image_writes cl_khr_depth_images cl_khr_fp16 cl_khr_icd cl_khr_mipmap_image "
         "cl_khr_mipmap_image_writes cl_khr_subgroups cl_khr_subgroup_extended_types "
         "cl_khr_subgroup_non_uniform_vote cl_khr_subgroup_ballot "
         "cl_khr_subgroup_non_uniform_arithmetic cl_khr_subgroup_shuffle "
         "cl_khr_subgroup_shuffle_relative cl_khr_subgroup_clustered_reduce "
         "cl_khr_subgroup_rotate __opencl_c_integer_dot_product_input_4x8bit "
         "__opencl_c_integer_dot_product_input_4x8bit_packed";
}

// The major version alone decides: 2.0 gives an empty string, 3.0 the full list.
std::string getOCLFeatureList(const OCLOptions &Options) {
  if (Options.CLVersion.Major < 3)
    return std::string();
  std::string Features =
      " __opencl_c_images __opencl_c_int64 __opencl_c_3d_image_writes "
      "__opencl_c_work_group_collective_functions __opencl_c_subgroups "
      "__opencl_c_read_write_images __opencl_c_program_scope_global_variables __opencl_c_pipes "
      "__opencl_c_generic_address_space __opencl_c_device_enqueue "
      "__opencl_c_atomic_scope_all_devices __opencl_c_atomic_scope_device "
      "__opencl_c_atomic_order_seq_cst __opencl_c_atomic_order_acq_rel "
      "__opencl_c_integer_dot_product_input_4x8bit "
      "__opencl_c_integer_dot_product_input_4x8bit_packed";
  // The leading space keeps this word apart from the last one above, which ends without a space.
  if (Options.FP64)
    Features += " __opencl_c_fp64";
  return Features;
}

// Both names are literals, so the returned reference stays valid after the call.
llvm::StringRef getOCLTriple(bool Is32Bit) { return Is32Bit ? "zyt" : "zyt64"; }

// The name differs with fp64 support, so the two variants of the declarations cannot be mistaken
// for each other.
llvm::StringRef getOCLBuiltinHeaderName(bool FP64) {
  return FP64 ? "OCLBuiltinsHaveFP64.h" : "OCLBuiltins.h";
}

} // namespace ocl
} // namespace pxc
