#version 450
#extension GL_KHR_shader_subgroup_basic : require
#extension GL_KHR_shader_subgroup_arithmetic : require
#extension GL_KHR_shader_subgroup_ballot : require
#extension GL_KHR_shader_subgroup_shuffle : require
#extension GL_KHR_shader_subgroup_vote : require
layout(local_size_x = 64) in;
layout(set = 0, binding = 0) buffer Data { float values[]; } data;
layout(set = 0, binding = 1) buffer Counts { uint counts[]; } counts;
shared float partial[64];

void main() {
  uint i = gl_GlobalInvocationID.x;
  float v = data.values[i];
  float total = subgroupAdd(v);
  uvec4 ballot = subgroupBallot(v > 0.0);
  float neighbour = subgroupShuffleXor(v, 1u);
  if (subgroupElect())
    partial[gl_SubgroupID] = total;
  barrier();
  if (subgroupAll(v >= 0.0) && gl_SubgroupInvocationID == 0u)
    data.values[i] = partial[gl_SubgroupID] + neighbour + float(subgroupBallotBitCount(ballot));
  counts.counts[i] = gl_SubgroupSize + subgroupMax(i);
}
