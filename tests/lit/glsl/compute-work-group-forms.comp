// The work-group forms of the context set-up, as the driver allows them.
// Accumulation: each invocation loops over 256 global ids and applies its
// summed atomic once at the exit.
// RUN: %pxc %s --stage-options=2 --fact-flags=0x1000 --print-ir=context | FileCheck %s --check-prefix=ACC
// RUN: %pxc %s --stage-options=2 --fact-flags=0x1000
// A form the driver does not allow is not built.
// RUN: %pxc %s --stage-options=1 --print-ir=context | FileCheck %s --check-prefix=NONE
// Reshaping of a one-invocation group into 8 x 8.
// RUN: sed -e 's/local_size_x = 4, local_size_y = 2/local_size_x = 1/' %s > %t.comp
// RUN: %pxc %t.comp --stage-options=1 --print-ir=context | FileCheck %s --check-prefix=RESHAPE
// RUN: %pxc %t.comp --stage-options=1
#version 430
layout(local_size_x = 4, local_size_y = 2) in;
layout(std430) buffer B { uint counter; uint data[]; };
void main() { atomicAdd(counter, data[gl_GlobalInvocationID.x]); }

// ACC-LABEL: define void @glsl_main()
// ACC:       %[[SUM:accumlation]] = alloca i32
// ACC-NEXT:  store i32 0, i32* %[[SUM]]
// ACC:       %gidxID = alloca i32
// ACC:       %[[GX:[0-9]+]] = call i32 @llvm.zyt.ugetgroupid(i32 0)
// ACC:       %[[LX:[0-9]+]] = call i32 @llvm.zyt.ugetlocalid(i32 0)
// ACC:       %[[ROW:[0-9]+]] = mul i32 %[[GX]], 32
// ACC-NEXT:  %[[ID:[0-9]+]] = add i32 %[[ROW]], %[[LX]]
// ACC-NEXT:  %[[START:[0-9]+]] = mul i32 %[[ID]], 256
// ACC-NEXT:  %[[LAST:[0-9]+]] = add i32 256, %[[START]]
// ACC-NEXT:  %[[BELOW:[0-9]+]] = icmp ult i32 %[[LAST]], %[[TOTAL:[0-9]+]]
// ACC-NEXT:  %[[END:[0-9]+]] = select i1 %[[BELOW]], i32 %[[LAST]], i32 %[[TOTAL]]
// ACC-NEXT:  store i32 %[[START]], i32* %gidxID
// ACC:       br label %main-loop-cond
// ACC:       main-loop-cond:
// ACC-NEXT:  %[[I:[0-9]+]] = load i32, i32* %gidxID
// ACC-NEXT:  %[[DONE:[0-9]+]] = icmp uge i32 %[[I]], %[[END]]
// ACC-NEXT:  br i1 %[[DONE]], label %new-exit, label %main-loop-body
// ACC:       main-loop-body:
// ACC-NOT:   atomicrmw
// ACC:       store i32 %{{[0-9]+}}, i32* %[[SUM]]
// ACC:       br label %main-loop-cond
// ACC:       new-exit:
// ACC:       %[[TOTALSUM:[0-9]+]] = load i32, i32* %[[SUM]]
// ACC-NEXT:  atomicrmw add i32 addrspace(1)* %{{[0-9]+}}, i32 %[[TOTALSUM]] monotonic
// ACC-NEXT:  ret void
// ACC: ![[SIZE:[0-9]+]] = !{!"4", !"2", !"1"}

// NONE-NOT: main-loop-cond
// NONE-NOT: continue:
// NONE:     atomicrmw add

// RESHAPE-LABEL: define void @glsl_main()
// RESHAPE:       br label %continue
// RESHAPE:       continue:
// RESHAPE:       !GLSL.API.work_group_size = !{![[SIZE:[0-9]+]]}
// RESHAPE:       ![[SIZE]] = !{!"8", !"8", !"1"}
