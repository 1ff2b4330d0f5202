// Streams made by x264 and x265 for the oracle tests, and the VUI and HRD
// read back from ffmpeg's trace_headers output of their first SPS.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "cbs/cbs_h264.h"
#include "cbs/cbs_h265.h"

namespace cbs_oracle {

namespace fs = std::filesystem;

// Succeeds only when the shell finds all three programs, because && stops at the first that is
// absent and passes on its failure status. SetUp skips the test on false rather than failing it.
inline bool HaveTools() {
  return system("command -v ffmpeg >/dev/null 2>&1 && command -v x264 >/dev/null 2>&1 && "
                "command -v x265 >/dev/null 2>&1") == 0;
}

// One syntax element as the trace prints it: "<pos> <name> <bits> = <value>".
struct TraceEntry {
  std::string name; // with its "[i]" index, if any
  // The coded bits as text, one character per bit, so that TakenBits can rebuild a bit string by
  // joining entries.
  std::string bits;
  long long value;
};

// Owns a temporary directory for as long as the object lives. Pass it by reference: a copy would
// hold the same path, and the first one destroyed would delete the directory for both.
class WorkDir {
public:
  WorkDir() {
    // mkdtemp writes the generated name over the X characters, so this must be a writable array
    // and not a pointer to a literal. On failure path_ stays empty, which SetUp checks before
    // using the directory.
    char pattern[] = "/tmp/mivo_cbs_oracle_XXXXXX";
    if (mkdtemp(pattern))
      path_ = pattern;
  }
  ~WorkDir() {
    // Taking an error_code selects the overload of remove_all that reports errors through it, so a
    // failed cleanup does not throw out of the destructor.
    std::error_code ignored;
    if (!path_.empty())
      fs::remove_all(path_, ignored);
  }
  const fs::path &path() const { return path_; }

private:
  fs::path path_;
};

// The command goes through the shell, so redirections work and an options string splits into
// separate arguments. True means exit status 0.
inline bool Run(const std::string &command) { return system(command.c_str()) == 0; }

// Encodes three frames of a test pattern and returns the stream's path.
inline fs::path Encode(const WorkDir &dir, const std::string &encoder, const std::string &size,
                       const std::string &options) {
  fs::path yuv = dir.path() / ("in_" + size + ".yuv");
  // Any encoder name other than "x264" is treated as x265, both here and in the choice of command
  // below.
  fs::path out = dir.path() / (encoder == "x264" ? "s.264" : "s.265");
  // Raw yuv420p has no header, so the encoders cannot learn the picture size from the file. The
  // same size string therefore goes to testsrc here and to --input-res below.
  std::string make_yuv =
      "ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc=size=" + size +
      ":rate=25 -frames:v 3 -pix_fmt yuv420p -f rawvideo -y " + yuv.string();
  std::string encode = encoder == "x264"
                           ? "x264 --quiet --input-res " + size + " --frames 3 " + options +
                                 " -o " + out.string() + " " + yuv.string() + " >/dev/null 2>&1"
                           : "x265 --log-level error --input " + yuv.string() + " --input-res " +
                                 size + " --frames 3 " + options + " -o " + out.string() +
                                 " >/dev/null 2>&1";
  // The order matters: the encoder reads the file the first command writes, and || keeps it from
  // running if that failed. An empty path tells the caller that either step went wrong.
  if (!Run(make_yuv) || !Run(encode))
    return {};
  return out;
}

// The elements of the first sequence parameter set in the stream.
inline std::vector<TraceEntry> TraceFirstSps(const WorkDir &dir, const fs::path &stream) {
  fs::path log = dir.path() / "trace.txt";
  // The stream is copied, not re-encoded, so the filter sees the encoder's own headers. The trace
  // is log output on stderr, hence the 2> redirection and no lowered log level.
  std::string command = "ffmpeg -nostdin -hide_banner -i " + stream.string() +
                        " -c copy -bsf:v trace_headers -f null - 2>" + log.string();
  std::vector<TraceEntry> entries;
  if (!Run(command))
    return entries;
  std::ifstream in(log);
  std::string line;
  bool in_sps = false;
  while (std::getline(in, line)) {
    size_t tag = line.find("[trace_headers @ ");
    if (tag == std::string::npos)
      continue;
    // Drops the logger's prefix up to and including "] ", leaving either a unit heading or an
    // element line that starts with its bit position.
    std::string text = line.substr(line.find("] ", tag) + 2);
    // Text that does not start with a digit counts as a heading. It opens the SPS if it matches
    // exactly, and ends the scan once SPS elements have been collected, so a later SPS is not
    // mixed in.
    if (text.empty() || !isdigit(static_cast<unsigned char>(text[0]))) {
      if (in_sps && !entries.empty())
        break; // the next unit begins
      in_sps = text == "Sequence Parameter Set";
      continue;
    }
    if (!in_sps)
      continue;
    // For example, "24 level_idc 00001101 = 13" gives the name level_idc, the bits 00001101 and
    // the value 13. The position is read only to step over it, and a line that does not fit this
    // shape is dropped.
    std::istringstream fields(text);
    std::string position, name, bits, equals;
    long long value = 0;
    if (fields >> position >> name >> bits >> equals >> value && equals == "=")
      entries.push_back({name, bits, value});
  }
  return entries;
}

// Walks the trace in syntax order, checking each element's name.
class TraceCursor {
public:
  // Skips ahead to the element where the caller wants to start, comparing the whole name, index
  // included. If there is no such element, pos_ ends at the size of the vector and found() is
  // false.
  TraceCursor(const std::vector<TraceEntry> &entries, const std::string &first)
      : entries_(entries) {
    while (pos_ < entries_.size() && entries_[pos_].name != first)
      ++pos_;
    start_ = pos_;
  }
  // Ask this straight after construction: it also turns false once the last element has been
  // taken.
  bool found() const { return pos_ < entries_.size(); }

  // Takes one element and moves on, even when the name is wrong. Both failures are non-fatal, so
  // the caller keeps running; past the end it gets 0, which makes later presence flags read as
  // unset.
  uint32_t Next(const std::string &name) {
    if (pos_ >= entries_.size()) {
      ADD_FAILURE() << "trace ends before " << name;
      return 0;
    }
    const TraceEntry &entry = entries_[pos_++];
    // Strips the index, so "cbr_flag[0]" compares equal to "cbr_flag". Without a bracket, find
    // returns npos and substr keeps the whole name.
    std::string base = entry.name.substr(0, entry.name.find('['));
    EXPECT_EQ(base, name) << "at trace element " << pos_ - 1;
    return uint32_t(entry.value);
  }

  // The bits of every element taken so far.
  std::string TakenBits() const {
    // Starts at start_, not at the head of the SPS, so the result covers exactly the elements
    // returned by Next and can be set against a bit-level encoding of the same structure.
    std::string bits;
    for (size_t i = start_; i < pos_; ++i)
      bits += entries_[i].bits;
    return bits;
  }

private:
  // A reference, not a copy: the vector must outlive the cursor and must not change while it is in
  // use.
  const std::vector<TraceEntry> &entries_;
  size_t pos_ = 0;
  size_t start_ = 0;
};

// The per-CPB loop that H.264 hrd_parameters() and H.265
// sub_layer_hrd_parameters() share; du reads the H.265 decoding-unit values.
template <typename Hrd> void ReadCpbValues(TraceCursor &c, Hrd &hrd, int cpb_cnt_minus1, bool du) {
  // The count is stored minus one, so 0 still means one pass. The limit of 32 keeps a bad count
  // from the trace from writing past the arrays.
  for (int i = 0; i <= cpb_cnt_minus1 && i < 32; ++i) {
    hrd.bit_rate_value_minus1[i] = c.Next("bit_rate_value_minus1");
    hrd.cpb_size_value_minus1[i] = c.Next("cpb_size_value_minus1");
    // Must be if constexpr: the H.264 structure has no du fields, so an ordinary if would not
    // compile for it.
    if constexpr (std::is_same_v<Hrd, H265RawSubLayerHRDParameters>) {
      if (du) {
        hrd.cpb_size_du_value_minus1[i] = c.Next("cpb_size_du_value_minus1");
        hrd.bit_rate_du_value_minus1[i] = c.Next("bit_rate_du_value_minus1");
      }
    }
    hrd.cbr_flag[i] = uint8_t(c.Next("cbr_flag"));
  }
}

// vui_parameters() up to the chroma sample locations, alike in both
// standards but for the name of the matrix field.
template <typename Vui> void ReadVuiHead(TraceCursor &c, Vui &v, uint8_t &matrix_coefficients) {
  // Each presence flag is stored and tested in one step, since it decides whether the next
  // elements exist in the trace. Calling Next for an absent element would shift every later read.
  // Fields that are not read keep the value the caller gave them.
  if ((v.aspect_ratio_info_present_flag = uint8_t(c.Next("aspect_ratio_info_present_flag")))) {
    // 255 is the standard's code for an explicit ratio. A ratio outside its table, such as the 7:5
    // in the cases below, is sent this way with its width and height.
    if ((v.aspect_ratio_idc = uint8_t(c.Next("aspect_ratio_idc"))) == 255) {
      v.sar_width = uint16_t(c.Next("sar_width"));
      v.sar_height = uint16_t(c.Next("sar_height"));
    }
  }
  if ((v.overscan_info_present_flag = uint8_t(c.Next("overscan_info_present_flag"))))
    v.overscan_appropriate_flag = uint8_t(c.Next("overscan_appropriate_flag"));
  if ((v.video_signal_type_present_flag = uint8_t(c.Next("video_signal_type_present_flag")))) {
    v.video_format = uint8_t(c.Next("video_format"));
    v.video_full_range_flag = uint8_t(c.Next("video_full_range_flag"));
    if ((v.colour_description_present_flag = uint8_t(c.Next("colour_description_present_flag")))) {
      v.colour_primaries = uint8_t(c.Next("colour_primaries"));
      v.transfer_characteristics = uint8_t(c.Next("transfer_characteristics"));
      matrix_coefficients = uint8_t(c.Next("matrix_coefficients"));
    }
  }
  if ((v.chroma_loc_info_present_flag = uint8_t(c.Next("chroma_loc_info_present_flag")))) {
    v.chroma_sample_loc_type_top_field = uint8_t(c.Next("chroma_sample_loc_type_top_field"));
    v.chroma_sample_loc_type_bottom_field = uint8_t(c.Next("chroma_sample_loc_type_bottom_field"));
  }
}

inline H264RawHRD ReadH264Hrd(TraceCursor &c) {
  H264RawHRD hrd;
  // Clears the array entries past the CPB count as well as the padding, so the returned structure
  // has no indeterminate bytes.
  memset(&hrd, 0, sizeof(hrd));
  hrd.cpb_cnt_minus1 = uint8_t(c.Next("cpb_cnt_minus1"));
  hrd.bit_rate_scale = uint8_t(c.Next("bit_rate_scale"));
  hrd.cpb_size_scale = uint8_t(c.Next("cpb_size_scale"));
  ReadCpbValues(c, hrd, hrd.cpb_cnt_minus1, false);
  hrd.initial_cpb_removal_delay_length_minus1 =
      uint8_t(c.Next("initial_cpb_removal_delay_length_minus1"));
  hrd.cpb_removal_delay_length_minus1 = uint8_t(c.Next("cpb_removal_delay_length_minus1"));
  hrd.dpb_output_delay_length_minus1 = uint8_t(c.Next("dpb_output_delay_length_minus1"));
  hrd.time_offset_length = uint8_t(c.Next("time_offset_length"));
  return hrd;
}

// Reads the H.264 VUI from aspect_ratio_info_present_flag to its end. The cursor must stand on
// that element, and the result starts zeroed, so whatever the stream omits stays 0.
inline H264RawVUI ReadH264Vui(TraceCursor &c) {
  H264RawVUI v;
  memset(&v, 0, sizeof(v));
  ReadVuiHead(c, v, v.matrix_coefficients);
  if ((v.timing_info_present_flag = uint8_t(c.Next("timing_info_present_flag")))) {
    v.num_units_in_tick = c.Next("num_units_in_tick");
    v.time_scale = c.Next("time_scale");
    v.fixed_frame_rate_flag = uint8_t(c.Next("fixed_frame_rate_flag"));
  }
  if ((v.nal_hrd_parameters_present_flag = uint8_t(c.Next("nal_hrd_parameters_present_flag"))))
    v.nal_hrd_parameters = ReadH264Hrd(c);
  if ((v.vcl_hrd_parameters_present_flag = uint8_t(c.Next("vcl_hrd_parameters_present_flag"))))
    v.vcl_hrd_parameters = ReadH264Hrd(c);
  // This flag is shared by both HRDs and comes once, after them, if at least one is present.
  if (v.nal_hrd_parameters_present_flag || v.vcl_hrd_parameters_present_flag)
    v.low_delay_hrd_flag = uint8_t(c.Next("low_delay_hrd_flag"));
  v.pic_struct_present_flag = uint8_t(c.Next("pic_struct_present_flag"));
  if ((v.bitstream_restriction_flag = uint8_t(c.Next("bitstream_restriction_flag")))) {
    v.motion_vectors_over_pic_boundaries_flag =
        uint8_t(c.Next("motion_vectors_over_pic_boundaries_flag"));
    v.max_bytes_per_pic_denom = uint8_t(c.Next("max_bytes_per_pic_denom"));
    v.max_bits_per_mb_denom = uint8_t(c.Next("max_bits_per_mb_denom"));
    v.log2_max_mv_length_horizontal = uint8_t(c.Next("log2_max_mv_length_horizontal"));
    v.log2_max_mv_length_vertical = uint8_t(c.Next("log2_max_mv_length_vertical"));
    v.max_num_reorder_frames = uint8_t(c.Next("max_num_reorder_frames"));
    v.max_dec_frame_buffering = uint8_t(c.Next("max_dec_frame_buffering"));
  }
  return v;
}

// Fills h in place without clearing it, so the caller must pass it zeroed: the steps below rely on
// fields that were not read being 0.
inline void ReadH265Hrd(TraceCursor &c, H265RawHRDParameters &h, int max_sub_layers_minus1) {
  // Not an element of this syntax: the sub-layer count comes from earlier in the SPS, through the
  // caller, and is recorded here.
  h.max_num_sub_layers_minus1 = uint8_t(max_sub_layers_minus1);
  h.nal_hrd_parameters_present_flag = uint8_t(c.Next("nal_hrd_parameters_present_flag"));
  h.vcl_hrd_parameters_present_flag = uint8_t(c.Next("vcl_hrd_parameters_present_flag"));
  if (h.nal_hrd_parameters_present_flag || h.vcl_hrd_parameters_present_flag) {
    if ((h.sub_pic_hrd_params_present_flag = uint8_t(c.Next("sub_pic_hrd_params_present_flag")))) {
      h.tick_divisor_minus2 = uint8_t(c.Next("tick_divisor_minus2"));
      h.du_cpb_removal_delay_increment_length_minus1 =
          uint8_t(c.Next("du_cpb_removal_delay_increment_length_minus1"));
      h.sub_pic_cpb_params_in_pic_timing_sei_flag =
          uint8_t(c.Next("sub_pic_cpb_params_in_pic_timing_sei_flag"));
      h.dpb_output_delay_du_length_minus1 = uint8_t(c.Next("dpb_output_delay_du_length_minus1"));
    }
    h.bit_rate_scale = uint8_t(c.Next("bit_rate_scale"));
    h.cpb_size_scale = uint8_t(c.Next("cpb_size_scale"));
    if (h.sub_pic_hrd_params_present_flag)
      h.cpb_size_du_scale = uint8_t(c.Next("cpb_size_du_scale"));
    h.initial_cpb_removal_delay_length_minus1 =
        uint8_t(c.Next("initial_cpb_removal_delay_length_minus1"));
    h.au_cpb_removal_delay_length_minus1 = uint8_t(c.Next("au_cpb_removal_delay_length_minus1"));
    h.dpb_output_delay_length_minus1 = uint8_t(c.Next("dpb_output_delay_length_minus1"));
  }
  // Runs once per temporal sub-layer, with max_sub_layers_minus1 of 0 giving one pass; the limit
  // of 7 matches the standard's maximum. The loop runs even when neither HRD flag is set.
  for (int i = 0; i <= max_sub_layers_minus1 && i < 7; ++i) {
    // Elements the stream leaves out take the values the standard infers.
    h.fixed_pic_rate_general_flag[i] = uint8_t(c.Next("fixed_pic_rate_general_flag"));
    // The conditional calls Next only when the general flag is 0. With a general flag of 1 the
    // element is not in the stream, and reading it would consume elemental_duration_in_tc_minus1
    // instead.
    h.fixed_pic_rate_within_cvs_flag[i] =
        h.fixed_pic_rate_general_flag[i] ? 1 : uint8_t(c.Next("fixed_pic_rate_within_cvs_flag"));
    if (h.fixed_pic_rate_within_cvs_flag[i])
      h.elemental_duration_in_tc_minus1[i] = uint16_t(c.Next("elemental_duration_in_tc_minus1"));
    else
      h.low_delay_hrd_flag[i] = uint8_t(c.Next("low_delay_hrd_flag"));
    // With a fixed rate, low_delay_hrd_flag was not read and is still 0, so the count is read.
    // With low delay set, the count is absent and stays 0, meaning one CPB. NAL and VCL values
    // share this count.
    if (!h.low_delay_hrd_flag[i])
      h.cpb_cnt_minus1[i] = uint8_t(c.Next("cpb_cnt_minus1"));
    if (h.nal_hrd_parameters_present_flag)
      ReadCpbValues(c, h.nal_sub_layer_hrd_parameters[i], h.cpb_cnt_minus1[i],
                    h.sub_pic_hrd_params_present_flag);
    if (h.vcl_hrd_parameters_present_flag)
      ReadCpbValues(c, h.vcl_sub_layer_hrd_parameters[i], h.cpb_cnt_minus1[i],
                    h.sub_pic_hrd_params_present_flag);
  }
}

// Like ReadH265Hrd, writes only what the trace contains, so v must arrive zeroed. The sub-layer
// count is needed only for the nested HRD.
inline void ReadH265Vui(TraceCursor &c, H265RawVUI &v, int max_sub_layers_minus1) {
  ReadVuiHead(c, v, v.matrix_coeffs);
  v.neutral_chroma_indication_flag = uint8_t(c.Next("neutral_chroma_indication_flag"));
  v.field_seq_flag = uint8_t(c.Next("field_seq_flag"));
  v.frame_field_info_present_flag = uint8_t(c.Next("frame_field_info_present_flag"));
  if ((v.default_display_window_flag = uint8_t(c.Next("default_display_window_flag")))) {
    v.def_disp_win_left_offset = uint16_t(c.Next("def_disp_win_left_offset"));
    v.def_disp_win_right_offset = uint16_t(c.Next("def_disp_win_right_offset"));
    v.def_disp_win_top_offset = uint16_t(c.Next("def_disp_win_top_offset"));
    v.def_disp_win_bottom_offset = uint16_t(c.Next("def_disp_win_bottom_offset"));
  }
  if ((v.vui_timing_info_present_flag = uint8_t(c.Next("vui_timing_info_present_flag")))) {
    v.vui_num_units_in_tick = c.Next("vui_num_units_in_tick");
    v.vui_time_scale = c.Next("vui_time_scale");
    if ((v.vui_poc_proportional_to_timing_flag =
             uint8_t(c.Next("vui_poc_proportional_to_timing_flag"))))
      v.vui_num_ticks_poc_diff_one_minus1 = c.Next("vui_num_ticks_poc_diff_one_minus1");
    // The HRD sits inside the timing block, so a stream without timing information cannot carry
    // one here. Both HRD cases for x265 therefore also request --vui-timing-info.
    if ((v.vui_hrd_parameters_present_flag = uint8_t(c.Next("vui_hrd_parameters_present_flag"))))
      ReadH265Hrd(c, v.hrd_parameters, max_sub_layers_minus1);
  }
  if ((v.bitstream_restriction_flag = uint8_t(c.Next("bitstream_restriction_flag")))) {
    v.tiles_fixed_structure_flag = uint8_t(c.Next("tiles_fixed_structure_flag"));
    v.motion_vectors_over_pic_boundaries_flag =
        uint8_t(c.Next("motion_vectors_over_pic_boundaries_flag"));
    v.restricted_ref_pic_lists_flag = uint8_t(c.Next("restricted_ref_pic_lists_flag"));
    v.min_spatial_segmentation_idc = uint16_t(c.Next("min_spatial_segmentation_idc"));
    v.max_bytes_per_pic_denom = uint8_t(c.Next("max_bytes_per_pic_denom"));
    v.max_bits_per_min_cu_denom = uint8_t(c.Next("max_bits_per_min_cu_denom"));
    v.log2_max_mv_length_horizontal = uint8_t(c.Next("log2_max_mv_length_horizontal"));
    v.log2_max_mv_length_vertical = uint8_t(c.Next("log2_max_mv_length_vertical"));
  }
}

// The first SPS NAL unit of an Annex B stream, start code included.
inline std::vector<uint8_t> FirstH265Sps(const fs::path &stream) {
  std::ifstream in(stream, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. If the file cannot be opened, data is empty and the function returns an empty
  // vector.
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto start_code_at = [&](size_t i) {
    return i + 3 <= data.size() && data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1;
  };
  // The bound leaves room for the three-byte start code and the two-byte NAL header.
  for (size_t i = 0; i + 4 < data.size(); ++i) {
    // The type is the six bits below the top bit of the first header byte: 0x42 >> 1 is 33, an
    // SPS, while 0x40 gives 32, a VPS, and is passed over.
    if (!start_code_at(i) || ((data[i + 3] >> 1) & 0x3f) != 33)
      continue;
    size_t end = i + 3;
    while (end < data.size() && !start_code_at(end))
      ++end;
    // For a following 00 00 00 01, the search stops at the second zero and this removes the first.
    // A NAL unit does not end in a zero byte, so no payload is lost. At the end of the file
    // nothing is trimmed.
    while (end < data.size() && end > i + 3 && data[end - 1] == 0)
      --end; // zero bytes before the next start code belong to it
    return std::vector<uint8_t>(data.begin() + long(i), data.begin() + long(end));
  }
  return {};
}

// One parameter of the tests. SetUp hands encoder, size and options to Encode; the fixture itself
// does not use name.
struct OracleCase {
  const char *name;
  const char *encoder;
  const char *size;
  const char *options;
};

// Encodes the parameter's stream and parses its SPS trace before each test body. googletest builds
// a new fixture for each test, so tests do not share a directory or a stream.
class CbsOracleTest : public testing::TestWithParam<OracleCase> {
protected:
  void SetUp() override {
    // GTEST_SKIP and the ASSERT macros return from SetUp at once, and googletest then does not run
    // the test body. A body can thus rely on a non-empty stream_ and trace_.
    if (!HaveTools())
      GTEST_SKIP() << "ffmpeg, x264 or x265 is not installed";
    ASSERT_FALSE(dir_.path().empty());
    stream_ = Encode(dir_, GetParam().encoder, GetParam().size, GetParam().options);
    ASSERT_FALSE(stream_.empty()) << "encoding failed";
    trace_ = TraceFirstSps(dir_, stream_);
    ASSERT_FALSE(trace_.empty()) << "no sequence parameter set in the trace";
  }
  // Gives lookup by name where order does not matter. Keys keep their index, as in "cbr_flag[0]",
  // and a name used by both the NAL and VCL HRD yields the NAL value, which comes first.
  std::map<std::string, long long> TraceValues() const {
    std::map<std::string, long long> values;
    for (const TraceEntry &entry : trace_)
      values.emplace(entry.name, entry.value); // the first of repeated names
    return values;
  }
  WorkDir dir_;
  fs::path stream_;
  std::vector<TraceEntry> trace_;
};

// The first two cases request an HRD, a sample aspect ratio and a colour description, to reach the
// optional branches; the last sets only a frame rate. For the CBR case, --bitrate equals
// --vbv-maxrate, which x264 needs for a constant-rate HRD.
inline const OracleCase kH264Cases[] = {
    {"vbr_sar_colour", "x264", "320x240",
     "--fps 25 --nal-hrd vbr --vbv-maxrate 800 --vbv-bufsize 1200 --sar 4:3 --colorprim bt709 "
     "--transfer bt709 --colormatrix bt709 --range pc --chromaloc 1"},
    {"cbr_extended_sar", "x264", "320x240",
     "--fps 25 --nal-hrd cbr --bitrate 600 --vbv-maxrate 600 --vbv-bufsize 900 --sar 7:5 "
     "--overscan show "
     "--videoformat pal --colorprim bt470bg --transfer smpte170m --colormatrix smpte170m "
     "--chromaloc 3"},
    {"defaults", "x264", "320x240", "--fps 30000/1001"},
};

// Temporal layers can take the loop in ReadH265Hrd past its first pass. In the second case neither
// 316 nor 236 is a multiple of 8, the smallest coding block size, so the SPS also needs a
// conformance window, separate from the default display window in the VUI.
inline const OracleCase kH265Cases[] = {
    {"hrd_temporal_layers", "x265", "320x240",
     "--fps 25 --hrd --vbv-bufsize 1000 --vbv-maxrate 800 --vui-timing-info --temporal-layers "
     "--sar 4:3 "
     "--range full --colorprim bt709 --transfer bt709 --colormatrix bt709 --chromaloc 2 --overscan "
     "show"},
    {"cbr_window_cropped", "x265", "316x236",
     "--fps 30000/1001 --hrd --vbv-bufsize 900 --vbv-maxrate 600 --bitrate 600 --strict-cbr "
     "--vui-timing-info "
     "--sar 7:5 --display-window 8,0,8,2 --videoformat pal --overscan crop"},
    {"defaults", "x265", "320x240", "--fps 25"},
};

} // namespace cbs_oracle
