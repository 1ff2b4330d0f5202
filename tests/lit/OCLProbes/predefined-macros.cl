// Every predefined macro as a program sees it, in every version, on both
// triples, with and without fp64. The expected version, pointer width and
// fp64 come in as VER, BITS and FP64; a wrong macro stops the compile.
// RUN: %pxc -c %s -cl-std=CL1.0 -DVER=100 -DBITS=64 -DFP64=0
// RUN: %pxc -c %s -cl-std=CL1.1 -DVER=110 -DBITS=64 -DFP64=0
// RUN: %pxc -c %s -cl-std=CL1.2 -DVER=120 -DBITS=64 -DFP64=0
// RUN: %pxc -c %s -cl-std=CL2.0 -DVER=200 -DBITS=64 -DFP64=0
// RUN: %pxc -c %s -cl-std=CL3.0 -DVER=300 -DBITS=64 -DFP64=0
// RUN: %pxc -c %s -DVER=120 -DBITS=64 -DFP64=0
// RUN: %pxc --fp64 %s -cl-std=CL1.0 -DVER=100 -DBITS=64 -DFP64=1
// RUN: %pxc --fp64 %s -cl-std=CL1.2 -DVER=120 -DBITS=64 -DFP64=1
// RUN: %pxc --fp64 %s -cl-std=CL2.0 -DVER=200 -DBITS=64 -DFP64=1
// RUN: %pxc --fp64 %s -cl-std=CL3.0 -DVER=300 -DBITS=64 -DFP64=1
// RUN: %pxc --zyt %s -cl-std=CL1.1 -DVER=110 -DBITS=32 -DFP64=0
// RUN: %pxc --zyt %s -cl-std=CL2.0 -DVER=200 -DBITS=32 -DFP64=0
// RUN: %pxc --zyt %s -cl-std=CL3.0 -DVER=300 -DBITS=32 -DFP64=0
// RUN: %pxc --zyt --fp64 %s -cl-std=CL1.2 -DVER=120 -DBITS=32 -DFP64=1
// RUN: %pxc --zyt --fp64 %s -cl-std=CL3.0 -DVER=300 -DBITS=32 -DFP64=1

// The target and the device.
#if !defined(__zyt) || !defined(__zyt__) || defined(zyt)
#error target name
#endif
#if __IMAGE_SUPPORT__ != 1 || __EMBEDDED_PROFILE__ != 1 || __ENDIAN_LITTLE__ != 1
#error device
#endif
#if !defined(__kernel_exec) || !defined(kernel_exec) || !defined(NULL)
#error helpers
#endif
#if defined(__SPIR__) || defined(__SPIR32__) || defined(__SPIR64__)
#error not a SPIR target
#endif

// Versions.
#if __OPENCL_VERSION__ != VER || __OPENCL_C_VERSION__ != VER
#error version
#endif
#if CL_VERSION_1_0 != 100 || CL_VERSION_1_1 != 110 || CL_VERSION_1_2 != 120 || CL_VERSION_2_0 != 200
#error version names
#endif
#if (VER >= 200) != defined(ATOMIC_FLAG_INIT) || (VER >= 200) != defined(ATOMIC_VAR_INIT)
#error atomic initialisers
#endif
#if VER >= 200 && ATOMIC_FLAG_INIT != 0
#error ATOMIC_FLAG_INIT
#endif
// clang's own, in every version.
#if __OPENCL_MEMORY_SCOPE_WORK_ITEM != 0 || !defined(__OPENCL_MEMORY_SCOPE_SUB_GROUP) || \
    !defined(__OPENCL_MEMORY_SCOPE_DEVICE)
#error clang's memory scope macros
#endif

// Limits.
#if CHAR_BIT != 8 || CHAR_MAX != 127 || CHAR_MIN != -128 || SCHAR_MAX != 127 || SCHAR_MIN != -128
#error char limits
#endif
#if SHRT_MAX != 32767 || SHRT_MIN != -32768 || USHRT_MAX != 65535 || UCHAR_MAX != 255
#error short limits
#endif
#if INT_MAX != 2147483647 || INT_MIN != -2147483647 - 1 || UINT_MAX != 4294967295u
#error int limits
#endif
#if LONG_MAX != 9223372036854775807 || LONG_MIN != -9223372036854775807 - 1 || \
    ULONG_MAX != 18446744073709551615u
#error long limits
#endif
#if FLT_DIG != 6 || FLT_MANT_DIG != 24 || FLT_MAX_10_EXP != 38 || FLT_MAX_EXP != 128 || \
    FLT_MIN_10_EXP != -37 || FLT_MIN_EXP != -125 || FLT_RADIX != 2
#error float limits
#endif
#if FP_ILOGB0 != INT_MIN || FP_ILOGBNAN != INT_MAX
#error ilogb
#endif
#if !defined(FLT_MAX) || !defined(FLT_MIN) || !defined(FLT_EPSILON) || !defined(MAXFLOAT) || \
    !defined(INFINITY) || !defined(HUGE_VALF) || !defined(NAN)
#error float values
#endif
#if !defined(M_E_F) || !defined(M_LOG2E_F) || !defined(M_LOG10E_F) || !defined(M_LN2_F) || \
    !defined(M_LN10_F) || !defined(M_PI_F) || !defined(M_PI_2_F) || !defined(M_PI_4_F) || \
    !defined(M_1_PI_F) || !defined(M_2_PI_F) || !defined(M_2_SQRTPI_F) || !defined(M_SQRT2_F) || \
    !defined(M_SQRT1_2_F)
#error float constants
#endif

// Images and samplers.
#if CLK_NORMALIZED_COORDS_FALSE != 0 || CLK_NORMALIZED_COORDS_TRUE != 1 || CLK_ADDRESS_NONE != 0 || \
    CLK_ADDRESS_CLAMP_TO_EDGE != 2 || CLK_ADDRESS_CLAMP != 4 || CLK_ADDRESS_REPEAT != 6 || \
    CLK_ADDRESS_MIRRORED_REPEAT != 8 || CLK_FILTER_NEAREST != 0x10 || CLK_FILTER_LINEAR != 0x20
#error samplers
#endif
#if CLK_SNORM_INT8 != 0x10D0 || CLK_SNORM_INT16 != 0x10D1 || CLK_UNORM_INT8 != 0x10D2 || \
    CLK_UNORM_INT16 != 0x10D3 || CLK_UNORM_SHORT_565 != 0x10D4 || CLK_UNORM_SHORT_555 != 0x10D5 || \
    CLK_SHORT_101010 != 0x10D6 || CLK_SIGNED_INT8 != 0x10D7 || CLK_SIGNED_INT16 != 0x10D8 || \
    CLK_SIGNED_INT32 != 0x10D9 || CLK_UNSIGNED_INT8 != 0x10DA || CLK_UNSIGNED_INT16 != 0x10DB || \
    CLK_UNSIGNED_INT32 != 0x10DC || CLK_HALF_FLOAT != 0x10DD || CLK_FLOAT != 0x10DE || \
    CLK_UNORM_INT24 != 0x10DF || CLK_UNORM_INT_101010_2 != 0x10E0
#error channel types
#endif
#if CLK_R != 0x10B0 || CLK_A != 0x10B1 || CLK_RG != 0x10B2 || CLK_RA != 0x10B3 || CLK_RGB != 0x10B4 || \
    CLK_RGBA != 0x10B5 || CLK_BGRA != 0x10B6 || CLK_ARGB != 0x10B7 || CLK_INTENSITY != 0x10B8 || \
    CLK_LUMINANCE != 0x10B9 || CLK_Rx != 0x10BA || CLK_RGx != 0x10BB || CLK_RGBx != 0x10BC || \
    CLK_DEPTH != 0x10BD || CLK_DEPTH_STENCIL != 0x10BE || CLK_sRGB != 0x10BF || CLK_sRGBx != 0x10C0 || \
    CLK_sRGBA != 0x10C1 || CLK_sBGRA != 0x10C2 || CLK_ABGR != 0x10C3
#error channel orders
#endif

// Extensions: the device's list in every version.
#if !defined(cl_khr_3d_image_writes) || !defined(cl_khr_depth_images) || !defined(cl_khr_fp16) || \
    !defined(cl_khr_icd) || !defined(cl_khr_mipmap_image) || !defined(cl_khr_mipmap_image_writes)
#error image and half extensions
#endif
#if !defined(cl_khr_subgroups) || !defined(cl_khr_subgroup_extended_types) || \
    !defined(cl_khr_subgroup_non_uniform_vote) || !defined(cl_khr_subgroup_ballot) || \
    !defined(cl_khr_subgroup_non_uniform_arithmetic) || !defined(cl_khr_subgroup_shuffle) || \
    !defined(cl_khr_subgroup_shuffle_relative) || !defined(cl_khr_subgroup_clustered_reduce) || \
    !defined(cl_khr_subgroup_rotate)
#error sub-group extensions
#endif
#if !defined(cl_khr_integer_dot_product) || \
    !defined(__opencl_c_integer_dot_product_input_4x8bit) || \
    !defined(__opencl_c_integer_dot_product_input_4x8bit_packed)
#error dot product
#endif
#if !defined(cl_khr_byte_addressable_store) || !defined(cl_khr_global_int32_base_atomics) || \
    !defined(cl_khr_global_int32_extended_atomics) || !defined(cl_khr_local_int32_base_atomics) || \
    !defined(cl_khr_local_int32_extended_atomics)
#error the target's own extensions
#endif
#if defined(cl_khr_fp64) != FP64
#error cl_khr_fp64
#endif
#if defined(cl_khr_int64_base_atomics) || defined(cl_khr_gl_sharing) || defined(cl_khr_3d_image)
#error an extension the device does not have
#endif

// Features: the device's in OpenCL C 3.0 (fp64 with the device), the ones
// OpenCL C 2.0 has by definition in 2.0, and before that only clang's own
// __opencl_c_int64 besides the two dot-product words.
#if VER >= 200
#if !defined(__opencl_c_images) || !defined(__opencl_c_int64) || \
    !defined(__opencl_c_work_group_collective_functions) || \
    !defined(__opencl_c_read_write_images) || !defined(__opencl_c_program_scope_global_variables) || \
    !defined(__opencl_c_pipes) || !defined(__opencl_c_generic_address_space) || \
    !defined(__opencl_c_device_enqueue) || !defined(__opencl_c_atomic_scope_all_devices) || \
    !defined(__opencl_c_atomic_scope_device) || !defined(__opencl_c_atomic_order_seq_cst) || \
    !defined(__opencl_c_atomic_order_acq_rel)
#error features
#endif
#if (VER >= 300) != defined(__opencl_c_subgroups) || (VER >= 300) != defined(__opencl_c_3d_image_writes)
#error device features of 3.0
#endif
#if defined(__opencl_c_fp64) != (FP64 && VER >= 300)
#error __opencl_c_fp64
#endif
#else
#if defined(__opencl_c_images) || !defined(__opencl_c_int64) || defined(__opencl_c_subgroups) || \
    defined(__opencl_c_pipes) || defined(__opencl_c_generic_address_space) || \
    defined(__opencl_c_fp64) || defined(__opencl_c_device_enqueue) || \
    defined(__opencl_c_3d_image_writes) || defined(__opencl_c_read_write_images) || \
    defined(__opencl_c_work_group_collective_functions) || defined(__opencl_c_atomic_order_seq_cst)
#error features before 2.0
#endif
#endif

kernel void k(global int *p) { p[0] = __OPENCL_VERSION__; }
