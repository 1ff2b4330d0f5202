include(GoogleTest)
find_package(GTest REQUIRED)

# mivo_compiler_test(<name> SOURCES ... [LIBS ...] [NO_LLVM])
# A GoogleTest binary over the static compiler archives; built like the
# library itself (no RTTI, since Debian's LLVM has none). NO_LLVM tests link
# only the GLSL front end and see no LLVM header.
function(mivo_compiler_test name)
  cmake_parse_arguments(T "NO_LLVM" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_NO_LLVM)
    target_link_libraries(${name} PRIVATE pxwriter_glsl_frontend)
    target_precompile_headers(${name} REUSE_FROM mivo_test_nollvm_pch)
  else()
    target_link_libraries(${name} PRIVATE pxwriter_core)
    target_precompile_headers(${name} REUSE_FROM mivo_test_pch)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_options(${name} PRIVATE -fno-rtti)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${MIVO_UNITY_BUILD})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${name}."
    PROPERTIES ENVIRONMENT "MIVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# mivo_codec_test(<name> SOURCES ... [LIBS ...])
function(mivo_codec_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE mivo_codec_core ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${name}."
    PROPERTIES ENVIRONMENT "MIVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
