//===- OCLEntryPoints.cpp - The exported OpenCL entries -------------------===//
#include "ocl_compiler.h"

#include "api/ocl/OCLBuildDriver.h"

extern "C" {

int OCLCompileProgram(OCLBuildRequest *request) {
  return pxc::ocl::buildOCLProgram(request, /*Build=*/false, /*Link=*/false);
}

int OCLBuildProgram(OCLBuildRequest *request) {
  return pxc::ocl::buildOCLProgram(request, /*Build=*/true, /*Link=*/false);
}

int OCLLinkProgram(OCLBuildRequest *request) {
  return pxc::ocl::buildOCLProgram(request, /*Build=*/true, /*Link=*/true);
}

} // extern "C"
