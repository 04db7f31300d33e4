// What the host is handed: state files of every length and kind, module files cut short, values at
// the edges of their parameters, audio cut short, damaged or at rates outside the host's, samples a format
// cannot hold, and its own usage.
#include <elf.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <random>

#include "tests/host/HostFixture.h"

namespace {

// Reads the 8-byte double stored at `offset` in host byte order; memcpy avoids an unaligned read.
// The caller must keep offset + 8 within the chunk.
double ValueAt(const std::vector<uint8_t>& chunk, size_t offset) {
  double value = 0;
  std::memcpy(&value, chunk.data() + offset, sizeof value);
  return value;
}

TEST_F(HostTest, AStateFileIsMeasuredAgainstTheChunkTheInstanceReports) {
  // Drives three parameters away from their defaults, so a restored chunk shows which bytes it
  // took from the file.
  ASSERT_EQ(Run({"state", KAVR_MODULE, "--out", "driven.chunk", "--set", "Output=-12", "--set", "Gain=1",
                 "--set", "Level=9"})
                .status,
            0);
  const std::vector<uint8_t> driven = ReadBytes(folder / "driven.chunk");
  // Every length in the messages below is measured against this 92-byte chunk.
  ASSERT_EQ(driven.size(), 92u);
  // 20 bytes keep the double at offset 12 (Output) whole and end exactly where Gain begins at
  // offset 20.
  WriteBytes(folder / "short.chunk", std::vector<uint8_t>(driven.begin(), driven.begin() + 20));
  WriteBytes(folder / "empty.chunk", {});
  std::vector<uint8_t> longer = driven;
  longer.push_back(0);
  WriteBytes(folder / "longer.chunk", longer);
  // 1 << 20 = 1048576 random bytes, the length its case expects in the message; seed 13 gives the
  // same bytes on every run.
  std::vector<uint8_t> random(1 << 20);
  std::mt19937 generator(13);
  for (uint8_t& byte : random) byte = uint8_t(generator());
  WriteBytes(folder / "random.bin", random);
  WriteAudio(folder / "audio.wav", Noise(2, 100, 14));
  std::ofstream(folder / "notes.txt") << "Level=20\n";
  ASSERT_EQ(mkfifo(Path("unfed.fifo").c_str(), 0666), 0);

  struct StateCase {
    const char* file;
    int status;
    std::string message;
  };
  // The WAV's size depends on the header libsndfile writes, so the expected byte count is taken
  // from the file itself.
  const std::string audioBytes = std::to_string(std::filesystem::file_size(folder / "audio.wav"));
  const StateCase cases[] = {
      {"empty.chunk", 1,
       "cannot restore empty.chunk: the state file has 0 bytes, the instance's state chunk 92"},
      {"longer.chunk", 1, "the state file has 93 bytes, the instance's state chunk 92"},
      {"random.bin", 1, "the state file has 1048576 bytes, the instance's state chunk 92"},
      {"audio.wav", 1, "the state file has " + audioBytes + " bytes, the instance's state chunk 92"},
      // A FIFO with no writer opens at once and gives nothing.
      {"unfed.fifo", 1, "the state file has 0 bytes"},
      {"short.chunk", 0,
       "short.chunk: the state file has 20 bytes, the instance's state chunk 92; restored as far as it goes"},
      {"driven.chunk", 0, ""},
  };
  // Only the 20- and 92-byte files succeed; the short one gets a warning but still exits 0.
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.file);
    const HostRun run = Run({"state", KAVR_MODULE, "--out", "out.chunk", "--state-in", c.file});
    EXPECT_EQ(run.status, c.status);
    // An empty message expects a silent stderr. find of an empty string matches at 0, so the next
    // check passes for those cases.
    EXPECT_EQ(Lines(run.err).size(), c.message.empty() ? 0u : 1u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // out.chunk must exist exactly when the run succeeded, and it is removed so the next case
    // starts without it.
    EXPECT_EQ(std::filesystem::exists(folder / "out.chunk"), c.status == 0);
    std::filesystem::remove(folder / "out.chunk");
  }
  // A short chunk restores as far as it goes: "Output" from its bytes, "Gain" the 0 it runs out at, and
  // every later value as it was ("Level" 6).
  ASSERT_EQ(Run({"state", KAVR_MODULE, "--out", "out.chunk", "--state-in", "short.chunk"}).status, 0);
  const std::vector<uint8_t> restored = ReadBytes(folder / "out.chunk");
  // Offsets 12, 20 and 44 hold Output, Gain and Level. -12 comes from the file, 0 is where the
  // file ran out, and 6 is Level as the instance had it, not the 9 driven into the full chunk.
  EXPECT_EQ(ValueAt(restored, 12), -12.0);
  EXPECT_EQ(ValueAt(restored, 20), 0.0);
  EXPECT_EQ(ValueAt(restored, 44), 6.0);
}

TEST_F(HostTest, AModuleFileCutShortIsRefusedBeforeLoading) {
  const std::vector<uint8_t> module = ReadBytes(KAVR_MODULE);
  std::filesystem::create_directory(folder / "folder.aaxplugin");
  // From 10 bytes, fewer than the 64 of an ELF64 file header, up to one byte short of the whole
  // module.
  for (size_t length :
       {size_t(10), size_t(64), size_t(4096), size_t(100000), size_t(1000000), module.size() - 1}) {
    SCOPED_TRACE(length);
    WriteBytes(folder / "cut.aaxplugin", std::vector<uint8_t>(module.begin(), module.begin() + long(length)));
    const HostRun run = Run({"describe", "cut.aaxplugin"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find("cannot load module cut.aaxplugin: "), std::string::npos) << run.err;
    // Below 64 bytes only the load failure is required; from 64 bytes on, the message must also
    // say the file is cut short.
    if (length >= 64) {
      EXPECT_NE(run.err.find("cut short"), std::string::npos) << run.err;
    }
  }
  // A folder named like a module is refused with its own reason.
  const HostRun folderRun = Run({"describe", "folder.aaxplugin"});
  EXPECT_EQ(folderRun.status, 1);
  EXPECT_NE(folderRun.err.find("it is a folder"), std::string::npos) << folderRun.err;
}

// The module's own file with one field of its headers changed: each is refused before loading, with what
// is wrong. Offsets and lengths near 2^64 make offset + length wrap, which must not pass for a small end.
TEST_F(HostTest, AModuleWhoseHeadersAreBrokenIsRefusedWithWhatIsWrong) {
  // The module's real ELF header supplies the offsets of the fields that each case overwrites.
  const std::vector<uint8_t> module = ReadBytes(KAVR_MODULE);
  Elf64_Ehdr header{};
  ASSERT_GE(module.size(), sizeof header);
  std::memcpy(&header, module.data(), sizeof header);
  // A second program header must exist, because the segment cases change it.
  ASSERT_GT(header.e_phnum, 1);
  // One entry past e_phoff; each entry is 56 bytes, the size the first case's message names.
  const size_t segment = header.e_phoff + sizeof(Elf64_Phdr);  // the second program header
  // Adding any offset of 8 or more to this carries past 2^64.
  const uint64_t wraps = ~uint64_t(0) - 7;                     // 2^64 - 8
  struct HeaderCase {
    const char* what;
    size_t at;  // byte offset of the field
    size_t width;
    uint64_t value;
    std::string message;
  };
  // "program headers past the end" sets e_phoff to the file's length, so the headers would start
  // exactly where the file ends.
  const HeaderCase cases[] = {
      {"program headers of another size", offsetof(Elf64_Ehdr, e_phentsize), 2, 32,
       "its headers are broken: its program headers are entries of 32 bytes, not 56"},
      {"no program headers", offsetof(Elf64_Ehdr, e_phnum), 2, 0,
       "its headers are broken: it has no program headers"},
      {"program headers whose end wraps", offsetof(Elf64_Ehdr, e_phoff), 8, wraps,
       "its headers are broken: the program headers"},
      {"program headers past the end", offsetof(Elf64_Ehdr, e_phoff), 8, module.size(),
       "the file is cut short or its headers are broken: the program headers lie at bytes " +
           std::to_string(module.size())},
      {"a segment whose end wraps", segment + offsetof(Elf64_Phdr, p_offset), 8, wraps,
       "its headers are broken: the bytes of segment 2 of "},
      {"a segment of a length that wraps", segment + offsetof(Elf64_Phdr, p_filesz), 8, ~uint64_t(0),
       "its headers are broken: the bytes of segment 2 of "},
      {"section headers whose end wraps", offsetof(Elf64_Ehdr, e_shoff), 8, wraps,
       "its headers are broken: the section headers"},
  };
  // Each case copies the module afresh, so only one field differs from the real file.
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = module;
    // Copies the first `width` bytes of the value's in-memory form. On a little-endian host these
    // are its low bytes, so a width of 2 stores 32 as a 16-bit 32.
    std::memcpy(&bytes[c.at], &c.value, c.width);
    WriteBytes(folder / "broken.aaxplugin", bytes);
    const HostRun run = Run({"describe", "broken.aaxplugin"});
    EXPECT_EQ(run.status, 1);
    // Exactly one stderr line, so that a message split over lines or followed by others does not
    // pass.
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find("aaxhost: cannot load module broken.aaxplugin: " + c.message), std::string::npos)
        << run.err;
  }
}

TEST_F(HostTest, AValueIsAppliedAsTheParameterConstrainsItAndSaysSo) {
  struct ValueCase {
    const char* setting;
    const char* line;  // on stderr; empty for none
    size_t offset;     // of the value in the chunk
    double stored;
  };
  // Out-of-range values are pulled to the bound, and 6.4 becomes 6, each with one line naming the
  // value asked for and the value applied. Blanks around the name and the value are accepted
  // without comment.
  const ValueCase cases[] = {
      {"Level=1000", "aaxhost: Level=1000 -> 20", 44, 20.0},
      {"Level=6.4", "aaxhost: Level=6.4 -> 6", 44, 6.0},
      {"Output=-200", "aaxhost: Output=-200 -> -96", 12, -96.0},
      {"Level= 5", "", 44, 5.0},
      {"Level=5 ", "", 44, 5.0},
      {" Level = 5 ", "", 44, 5.0},
      {"Output=-4.5", "", 12, -4.5},
      // A subnormal is a number, inside the range: applied as it is, within the taper's rounding.
      {"Output=1e-320", "", 12, 0.0},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.setting);
    const HostRun run = Run({"state", KAVR_MODULE, "--out", "out.chunk", "--set", c.setting});
    ASSERT_EQ(run.status, 0) << run.err;
    // An empty expected line means stderr must be empty; otherwise stderr must be exactly that
    // line followed by its newline.
    EXPECT_EQ(run.err, *c.line == '\0' ? "" : std::string(c.line) + "\n");
    // The 1e-9 tolerance lets the subnormal case read back as 0.
    EXPECT_NEAR(ValueAt(ReadBytes(folder / "out.chunk"), c.offset), c.stored, 1e-9);
  }
}

// Every container whose header states its data's size: cut after 5000 of its 24000 frames, it is
// processed as far as it goes, with one line for the 19000 missing.
TEST_F(HostTest, AFileCutShortIsProcessedAndSaysHowManyFramesWereMissing) {
  struct CutCase {
    const char* extension;
    int format;
    int frameBytes;
  };
  // frameBytes is the size of one stereo frame: 2 channels × 2 bytes for 16-bit, 2 × 4 for float.
  const CutCase cases[] = {
      {".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4}, {".aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 8},
      {".w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, 8},  {".w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 4},
      {".au", SF_FORMAT_AU | SF_FORMAT_FLOAT, 8},    {".au", SF_FORMAT_AU | SF_FORMAT_PCM_16, 4},
      {".caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, 8},  {".rf64", SF_FORMAT_RF64 | SF_FORMAT_FLOAT, 8},
      {".mat", SF_FORMAT_MAT4 | SF_FORMAT_FLOAT, 8},
  };
  for (const CutCase& c : cases) {
    const std::string whole = "whole" + std::string(c.extension), cut = "cut" + std::string(c.extension);
    SCOPED_TRACE(cut + " " + std::to_string(c.frameBytes));
    WriteAudio(folder / whole, Noise(2, 24000, 15), c.format);
    std::vector<uint8_t> bytes = ReadBytes(folder / whole);
    // Drops 19000 frames' bytes from the end. For 16-bit WAV that is 19000 × 4 = 76000 bytes,
    // leaving 5000 of the 24000 frames.
    bytes.resize(bytes.size() - 19000 * size_t(c.frameBytes));
    WriteBytes(folder / cut, bytes);
    const HostRun run = Run({"process", KAVR_MODULE, cut, "out.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.err);
    // Two lines: the cut-short report and the single line the uncut file also gets, which is
    // checked at the end of the loop.
    ASSERT_EQ(lines.size(), 2u) << run.err;
    EXPECT_EQ(lines[0],
              "aaxhost: " + cut + " is cut short: 19000 of the frames its header states were not there");
    EXPECT_EQ(ReadAudio(folder / "out.wav").Frames(), 5000);
    EXPECT_EQ(Lines(Run({"process", KAVR_MODULE, whole, "out.wav"}).err).size(), 1u);
  }
}

// Frames that do not decode, and a header whose size the library cannot take: a failed run, with one
// line naming the file, and no output.
TEST_F(HostTest, AnInputThatCannotBeReadWhollyIsAFailedRun) {
  // One second of 24-bit FLAC; 2000 bytes a third of the way in are overwritten, so that frames
  // after the start fail to decode.
  WriteAudio(folder / "damaged.flac", Noise(2, 48000, 18), SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
  std::vector<uint8_t> flac = ReadBytes(folder / "damaged.flac");
  std::fill_n(flac.begin() + long(flac.size() / 3), 2000, uint8_t(0x55));
  WriteBytes(folder / "damaged.flac", flac);
  // The frame the library stops at is its own to know: as many as it decodes before its error.
  int64_t decoded = 0;
  {
    SF_INFO info{};
    SNDFILE* file = sf_open(Path("damaged.flac").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    std::vector<float> block(4096 * 2);
    // Reading stops at the first error or at the end, counting the frames delivered until then.
    for (sf_count_t got;
         sf_error(file) == SF_ERR_NO_ERROR && (got = sf_readf_float(file, block.data(), 4096)) > 0;)
      decoded += got;
    sf_close(file);
  }
  // The damage must fall inside the audio: some frames decode, but not all 48000.
  ASSERT_GT(decoded, 0);
  ASSERT_LT(decoded, 48000);

  // An AU stating 2^31 - 16 bytes of 16-bit stereo, of which the library reads nothing.
  WriteAudio(folder / "huge.au", Noise(2, 1000, 19), SF_FORMAT_AU | SF_FORMAT_PCM_16);
  std::vector<uint8_t> au = ReadBytes(folder / "huge.au");
  // Bytes 8 to 11 hold the AU header's third field, the data size, big-endian.
  const uint8_t size[] = {0x7f, 0xff, 0xff, 0xf0};
  std::copy(std::begin(size), std::end(size), au.begin() + 8);
  WriteBytes(folder / "huge.au", au);

  struct DamagedCase {
    const char* file;
    std::string message;
  };
  // 2^31 - 16 = 2147483632 bytes in 4-byte frames is 536870908 frames, the count the huge.au
  // message names.
  const DamagedCase cases[] = {
      {"damaged.flac",
       "aaxhost: cannot read audio file damaged.flac at frame " + std::to_string(decoded) + ": "},
      {"huge.au", "aaxhost: cannot read audio file huge.au: its header states 536870908 frames"},
  };
  // Compared after each run: a failed run must leave the folder as it was, with no out.wav and no
  // out.chunk.
  const std::vector<std::string> before = Files();
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.file);
    const HostRun run = Run({"process", KAVR_MODULE, c.file, "out.wav", "--state-out", "out.chunk"});
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    // starts_with, because the FLAC message ends with text the library supplies.
    EXPECT_TRUE(run.err.starts_with(c.message)) << run.err;
    EXPECT_EQ(Files(), before);
  }
}

TEST_F(HostTest, ProcessTakesTheRatesTheValidatorTakes) {
  struct RateCase {
    int rate;
    int status;
  };
  // 8000 and 768000 are the inclusive bounds; the cases sit one step beyond each bound and well
  // outside the range.
  for (const RateCase& c : {RateCase{1, 1}, RateCase{7999, 1}, RateCase{8000, 0}, RateCase{768000, 0},
                            RateCase{768001, 1}, RateCase{2822400, 1}}) {
    SCOPED_TRACE(c.rate);
    Audio audio = Noise(1, 2000, 16);
    audio.sampleRate = c.rate;
    WriteAudio(folder / "in.wav", audio);
    const HostRun run = Run({"process", KAVR_MODULE, "in.wav", "out.wav"});
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status != 0) {
      EXPECT_NE(run.err.find("in.wav is at " + std::to_string(c.rate) +
                             " Hz; the host runs instances at 8000 to 768000 Hz"),
                std::string::npos)
          << run.err;
    }
    const HostRun validate =
        Run({"validate", KAVR_MODULE, "--sample-rates", std::to_string(c.rate), "--only", "description"});
    // The validator must refuse, with status 2, exactly the rates that process refuses.
    EXPECT_EQ(validate.status == 2, c.status != 0) << validate.err;
    std::filesystem::remove(folder / "out.wav");
  }
}

// Non-finite samples come through "Bypass" at 0; a format without them gets 0 in their place, and an
// integer format clips what lies beyond full scale: each said once on stderr.
TEST_F(HostTest, SamplesAFormatCannotHoldAreChangedAndCounted) {
  // 4000 stereo frames. Indices count interleaved samples, so 100 is frame 50's first channel and
  // 201 is frame 100's second.
  Audio in = Noise(2, 4000, 17);
  in.samples[100] = NAN;
  in.samples[201] = INFINITY;
  in.samples[302] = -INFINITY;
  // The largest of the three samples past full scale, 3.16, is 20·log10(3.16) ≈ 9.99 dB above it,
  // which the expected message prints as +10.0 dBFS.
  in.samples[1000] = 3.16f;
  in.samples[1001] = -2.0f;
  in.samples[2000] = 1.5f;
  WriteAudio(folder / "in.wav", in);
  struct FormatCase {
    const char* name;
    bool lossless;
    bool clips;
    bool holdsNonFinite;
  };
  // Float WAV holds everything. FLAC and VOC are lossless integer formats, so they zero and clip.
  // MP3 and OGG are lossy and expect neither message.
  const FormatCase cases[] = {
      {"out.wav", true, false, true},   {"out.flac", true, true, false},  {"out.voc", true, true, false},
      {"out.mp3", false, false, false}, {"out.ogg", false, false, false},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    const HostRun run = Run({"process", KAVR_MODULE, "in.wav", c.name, "--set", "Bypass=0"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string err = run.err;
    // The zeroing message is expected exactly when the format cannot hold non-finite samples, and
    // the clipping message exactly when `clips` is set.
    EXPECT_EQ(err.find("aaxhost: 3 samples that were not finite (NaN or infinite) were written as 0 into " +
                       std::string(c.name)) != std::string::npos,
              !c.holdsNonFinite)
        << err;
    EXPECT_EQ(err.find("aaxhost: 3 samples were clipped at full scale in " + std::string(c.name) +
                       "; the peak was 3.16 (+10.0 dBFS)") != std::string::npos,
              c.clips)
        << err;
    const Audio out = ReadAudio(folder / c.name);
    EXPECT_EQ(out.Frames(), 4000);
    // Only FLAC and VOC are checked sample by sample: the lossy outputs do not keep exact values,
    // and float WAV keeps the non-finite ones.
    if (!c.lossless || c.holdsNonFinite) continue;
    for (size_t i : {100, 201, 302}) EXPECT_EQ(out.samples[i], 0.0f) << i;
    // Positive full scale in an integer format lies just under 1, hence the tolerance, while -1 is
    // exact.
    EXPECT_NEAR(out.samples[1000], 1.0f, 1e-4);
    EXPECT_EQ(out.samples[1001], -1.0f);
  }
  std::vector<std::string> names = Files();
  // in.wav plus one output per case: 6 names in all.
  EXPECT_EQ(names.size(), 1u + std::size(cases));  // no file left pending by a failed encoder
}

TEST_F(HostTest, HelpPrintsTheUsage) {
  const HostRun bare = Run({});
  // With no arguments the usage goes to stderr with status 2. With a help flag it goes to stdout
  // with status 0 and must be the same text.
  EXPECT_EQ(bare.status, 2);
  for (const char* help : {"--help", "-h", "help"}) {
    SCOPED_TRACE(help);
    const HostRun run = Run({help});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.starts_with("usage: aaxhost describe MODULE\n")) << run.out;
    EXPECT_EQ(run.out, bare.err);
    EXPECT_NE(run.out.find("[--change FRAME NAME=VALUE]..."), std::string::npos);
  }
  // A command's own usage is its line of the whole.
  for (const char* command : {"describe", "process", "state", "editor", "validate"})
    for (const char* help : {"--help", "-h"}) {
      SCOPED_TRACE(std::string(command) + " " + help);
      const HostRun run = Run({command, help});
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
      ASSERT_EQ(Lines(run.out).size(), 1u) << run.out;
      EXPECT_TRUE(run.out.starts_with("usage: aaxhost " + std::string(command) + " ")) << run.out;
      // Drops the "usage: " prefix and looks for the rest in the full usage.
      EXPECT_NE(bare.err.find(run.out.substr(std::string("usage: ").size())), std::string::npos) << run.out;
    }
}

// One of anything is said as one: a file of one frame, a state file of one byte, one sample changed.
TEST_F(HostTest, CountsOfOneAreSaidInTheSingular) {
  WriteAudio(folder / "one.wav", Noise(2, 1, 18));
  Audio odd = Noise(1, 100, 19);
  odd.samples[10] = NAN;
  odd.samples[20] = 2.0f;
  WriteAudio(folder / "odd.wav", odd);
  WriteBytes(folder / "one.chunk", {0});
  WriteAudio(folder / "whole.wav", Noise(1, 100, 20), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  std::vector<uint8_t> cut = ReadBytes(folder / "whole.wav");
  // Dropping 2 bytes removes one 16-bit mono frame.
  cut.resize(cut.size() - 2);
  WriteBytes(folder / "cut.wav", cut);
  struct OneCase {
    std::vector<std::string> options;
    const char* line;
  };
  // The expected message calls frame 1 of a one-frame file past its end, so frames are counted
  // from 0.
  const OneCase cases[] = {
      {{"one.wav", "out.wav"}, "aaxhost: 1 frame, 0.00 s of audio"},
      {{"one.wav", "out.wav", "--change", "1", "Level=3"},
       "frame 1 is past the end of one.wav, which has 1 frame\n"},
      {{"one.wav", "out.wav", "--state-in", "one.chunk"}, "one.chunk: the state file has 1 byte, "},
      {{"odd.wav", "out.flac", "--set", "Bypass=0"},
       "aaxhost: 1 sample that was not finite (NaN or infinite) was written as 0 into out.flac\n"},
      {{"odd.wav", "out.flac", "--set", "Bypass=0"},
       "aaxhost: 1 sample was clipped at full scale in out.flac;"},
      {{"cut.wav", "out.wav"},
       "aaxhost: cut.wav is cut short: 1 of the frames its header states was not there\n"},
  };
  for (const OneCase& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> args{"process", KAVR_MODULE};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const HostRun run = Run(args);
    EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
  }
}

}  // namespace
