// The naming rules of built-ins called by name: a mediump vec3 normalize
// outside fragment shaders is "VEM::Normalize.LowP", a highp one keeps the
// plain name; lessThan takes its precision from its first argument; a mix
// with a float weight is a call; subgroupBallotBitCount has no
// medium-precision name, subgroupBallot is convergent and the clustered
// operations are always inlined.
// RUN: %pxc %s --print-ir=translation > %t.ll 2>/dev/null || true
// RUN: FileCheck %s < %t.ll
#version 310 es
#extension GL_KHR_shader_subgroup_basic : require
#extension GL_KHR_shader_subgroup_ballot : require
#extension GL_KHR_shader_subgroup_clustered : require
precision highp float;
uniform mediump vec3 n;
uniform mediump vec4 a;
uniform mediump vec4 b;
uniform highp vec2 h;
uniform highp float w;
out highp vec4 result;
void main() {
  mediump vec3 unit = normalize(n);
  highp vec2 unitHigh = normalize(h);
  bvec4 below = lessThan(a, b);
  highp float m = mix(h.x, h.y, w);
  uvec4 ballot = subgroupBallot(w > 0.0);
  mediump uint count = subgroupBallotBitCount(ballot);
  mediump float sum = subgroupClusteredAdd(a.x, 4u);
  result = vec4(unit, m) + vec4(below) + vec4(unitHigh, float(count), sum);
}

// CHECK: call {{.*}} <3 x float> @"_Z21l:VEM::Normalize.LowPDv3_f"(<3 x float>
// CHECK: call {{.*}} <2 x float> @_Z9normalizeDv2_f(<2 x float>
// CHECK: call <4 x i32> @"_Z10l:lessThanDv4_fDv4_f"(<4 x float> %{{[0-9]+}}, <4 x float> %{{[0-9]+}})
// CHECK: call {{.*}} float @_Z3mixfff(float
// CHECK: call <4 x i32> @"_Z20VEM::subgroup_ballotj"(i32
// CHECK: call i32 @"_Z30VEM::subgroup_ballot_bit_countDv4_j"(<4 x i32>
// CHECK: call {{.*}} float @"_Z36l:VEM::subgroup_clustered_reduce_addfj"(float %{{[0-9]+}}, i32 4)

// CHECK: declare !GLSL.BuiltinID !{{[0-9]+}} <4 x i32> @"_Z20VEM::subgroup_ballotj"(i32) #[[BALLOT:[0-9]+]]
// CHECK: declare !GLSL.BuiltinID !{{[0-9]+}} float @"_Z36l:VEM::subgroup_clustered_reduce_addfj"(float, i32) #[[CLUSTERED:[0-9]+]]
// CHECK-DAG: attributes #[[BALLOT]] = { convergent nounwind readnone }
// CHECK-DAG: attributes #[[CLUSTERED]] = { alwaysinline nounwind readnone }
