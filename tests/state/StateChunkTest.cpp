// KAVR's state chunk through the host's chunk requests.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "tests/plugin/TestInstance.h"

namespace {

// ChunkBuffer writes little-endian while MakeChunk copies values with memcpy in host order, so the
// two layouts agree only on a little-endian machine.
static_assert(std::endian::native == std::endian::little,
              "the expected chunks below are built in memory order");

using Bytes = std::vector<uint8_t>;
using Values = std::array<double, kParamCount>;

constexpr AAX_CTypeID kChunkID = AAX_FourCharCode("Kav1");
constexpr AAX_CTypeID kOtherID = AAX_FourCharCode("Kav2");
// These are the values of a new instance in index order. Level, at index 4, defaults to 6, which
// the comparison cases below start from.
constexpr Values kDefaults = {0.0, 0.0, 1.0, 1.0, 6.0, 0.0, 1.0, 0.0, 0.0, 0.0};
// Away from the defaults and from 0 wherever a parameter's range allows.
constexpr Values kKept = {-12.5, 1.0, 3.0, 2.0, 15.0, 1.0, 1.0, 0.25, 1.0, 1.0};
// Differs from kKept at indices 0, 2, 3, 4, 6 and 7. At the other indices both hold 1.0.
constexpr Values kStored = {6.3, 1.0, 2.0, 0.0, 9.0, 1.0, 0.0, 0.75, 1.0, 1.0};

// The 12-byte editor prefix that opens every chunk, in this field order.
struct Prefix {
  int32_t width, height;
  float scale;
};

// A chunk as the format lays it out, built without the framework's buffer.
Bytes MakeChunk(Prefix prefix, const Values& values) {
  // The 12-byte prefix plus ten 8-byte doubles: 12 + 8 * 10 = 92.
  Bytes bytes(92);
  std::memcpy(&bytes[0], &prefix.width, 4);
  std::memcpy(&bytes[4], &prefix.height, 4);
  std::memcpy(&bytes[8], &prefix.scale, 4);
  // Value i starts at byte 12 + 8i, so Level (index 4) sits at 44 and index 9 at 84.
  for (int i = 0; i < kParamCount; ++i) std::memcpy(&bytes[size_t(12 + 8 * i)], &values[size_t(i)], 8);
  return bytes;
}

// Takes the bytes by value, so the caller's full chunk stays whole.
Bytes Truncated(Bytes bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

// The host's side of the chunk requests, on one initialised instance.
struct Host : InstanceHolder {
  Host() { Initialise(); }

  // Asks for the size first, then has GetStateChunk fill a buffer of that size preset to 0xEE, so
  // any byte left unwritten shows in a comparison. The record's dataSize must come back equal to
  // the size asked.
  Bytes Get() {
    int32_t size = 0;
    EXPECT_EQ(parameters->GetStateChunkSize(kChunkID, &size), AAX_SUCCESS);
    Bytes bytes(size_t(size), 0xEE);
    AAX_SStateChunk record{size, kChunkID, bytes.data()};
    EXPECT_EQ(parameters->GetStateChunk(kChunkID, &record), AAX_SUCCESS);
    EXPECT_EQ(record.dataSize, size);
    return bytes;
  }
  // The record always names kChunkID while id goes only to SetStateChunk. This lets a test vary
  // the call's identifier alone.
  AAX_Result Set(Bytes bytes, AAX_CTypeID id = kChunkID) {
    const AAX_SStateChunk record{int32_t(bytes.size()), kChunkID, bytes.data()};
    return parameters->SetStateChunk(id, &record);
  }
  bool Matches(Bytes bytes, AAX_CTypeID id = kChunkID) {
    const AAX_SStateChunk record{int32_t(bytes.size()), id, bytes.data()};
    // Starts at 2, neither false nor true, so a CompareStateChunk that never writes it counts as
    // no match. Here the record itself carries id, unlike in Set.
    AAX_CBoolean equal = 2;
    EXPECT_EQ(parameters->CompareStateChunk(&record, &equal), AAX_SUCCESS);
    return equal == 1;
  }
  // Goes straight to ReadState to see the position it returns, which SetStateChunk's result does
  // not show.
  int Read(const Bytes& bytes) {
    iplug::ChunkBuffer chunk;
    chunk.PutBytes(bytes.data(), int(bytes.size()));
    return plugin->ReadState(chunk, 0);
  }
  Values Held() const {
    Values values;
    for (int i = 0; i < kParamCount; ++i) values[size_t(i)] = plugin->GetParam(i)->Value();
    return values;
  }
  void Hold(const Values& values) {
    for (int i = 0; i < kParamCount; ++i) SetValue(i, values[size_t(i)]);
  }
};

// A new instance has no remembered editor size, so the prefix is three zeros.
TEST(StateChunk, ANewInstanceWritesTwelveZeroBytesAndTheDefaults) {
  Host host;
  EXPECT_EQ(host.Get(), MakeChunk({0, 0, 0.0f}, kDefaults));
}

TEST(StateChunk, RestoringAWrittenChunkReproducesEveryValueAndSendsThemToTheHost) {
  Host source;
  source.Hold(kKept);
  const Bytes chunk = source.Get();

  Host host;
  EXPECT_EQ(host.Set(chunk), AAX_SUCCESS);
  // A round trip through a second instance gives kKept back exactly.
  EXPECT_EQ(host.Held(), kKept);
  // The settings follow the restored values.
  EXPECT_EQ(host.plugin->GetEngineSettings().levelSteps.load(), 15);
  // Output is held in dB. -12.5 dB gives the linear gain 10^(-12.5/20), about 0.2371.
  EXPECT_DOUBLE_EQ(host.plugin->GetEngineSettings().outputGain.load(), std::pow(10.0, -12.5 / 20.0));
  // Nine host parameters; nothing exists under "8".
  const char* ids[] = {"1", "2", "3", "4", "5", "6", "7", "9", "10"};
  // There is one change per host parameter, in ascending identifier order, each carrying that
  // parameter's normalised value after the restore.
  ASSERT_EQ(host.controller.parameterChanges.size(), std::size(ids));
  for (size_t n = 0; n < std::size(ids); ++n) {
    const int index = host.plugin->ParamIndexFromHostID(ids[n]);
    EXPECT_EQ(host.controller.parameterChanges[n].first, ids[n]);
    EXPECT_DOUBLE_EQ(host.controller.parameterChanges[n].second,
                     host.plugin->GetParam(index)->GetNormalized());
  }
}

TEST(StateChunk, AChunkThatEndsEarlyRestoresTheValuesThatFitZeroForTheCutOneAndKeepsTheRest) {
  // 12 + 8k + r bytes.
  const struct {
    int k, r;
  } cases[] = {{0, 0}, {0, 7}, {1, 0}, {1, 4}, {3, 1}, {5, 0}, {7, 6}, {9, 0}, {9, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "k " << c.k << ", r " << c.r);
    const Bytes chunk = Truncated(MakeChunk({300, 700, 1.5f}, kStored), size_t(12 + 8 * c.k + c.r));
    Host host;
    // Hold runs again before Set because Read has already changed the values, and both paths must
    // start from kKept.
    host.Hold(kKept);
    // Any chunk shorter than 92 bytes ends in a failed read, so ReadState returns -1.
    EXPECT_EQ(host.Read(chunk), -1);
    host.Hold(kKept);
    EXPECT_EQ(host.Set(chunk), AAX_SUCCESS);
    for (int i = 0; i < kParamCount; ++i) {
      const double expected = i < c.k ? kStored[size_t(i)] : i == c.k ? 0.0 : kKept[size_t(i)];
      EXPECT_EQ(host.plugin->GetParam(i)->Value(), expected) << i;
    }
  }
}

TEST(StateChunk, AChunkOfEightBytesChangesNoParameterAndLeavesTheScaleZero) {
  Host host;
  host.Hold(kKept);
  EXPECT_EQ(host.Read(Truncated(MakeChunk({300, 700, 1.5f}, kStored), 8)), -1);
  EXPECT_EQ(host.Held(), kKept);
  // The next write carries the remembered 300 and 700, the zero from the failed scale read, and
  // the parameters still at kKept.
  EXPECT_EQ(host.Get(), MakeChunk({300, 700, 0.0f}, kKept));
}

TEST(StateChunk, AFullChunkIsRememberedAndBytesAfterTheNinetySecondAreIgnored) {
  Host host;
  Bytes chunk = MakeChunk({300, 700, 1.5f}, kStored);
  chunk.insert(chunk.end(), 8, 0xFF);  // a NaN if it were read
  // ReadState stops after the tenth value and returns 92, leaving the trailing eight bytes unread.
  EXPECT_EQ(host.Read(chunk), 92);
  EXPECT_EQ(host.Held(), kStored);
  EXPECT_EQ(host.Get(), MakeChunk({300, 700, 1.5f}, kStored));
}

// Level is stepped from 0 to 20, so 6.4 holds as 6 and 25 or 20.6 as 20. High Gain 1.4 holds as 1.
// Output is continuous from -96 to 12, so 3.14159 stays. The curve keeps a fraction and tops out
// at 1.
TEST(StateChunk, StoredValuesAreClampedToTheRangeAndSteppedOnesRoundedToAStep) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const struct {
    int index;
    double stored, held;
  } cases[] = {
      {kLevel, 6.4, 6.0},
      {kLevel, 25.0, 20.0},
      {kLevel, 20.6, 20.0},
      {kHighGain, 1.4, 1.0},
      {kOutput, -200.0, -96.0},
      {kOutput, 20.0, 12.0},
      {kOutput, 3.14159, 3.14159},
      {kSaturationCurve, 0.7, 0.7},
      {kSaturationCurve, 0.5, 0.5},
      // Infinite values clamp like any other value out of range.
      {kOutput, kInfinity, 12.0},
      {kOutput, -kInfinity, -96.0},
      {kLevel, kInfinity, 20.0},
      {kLevel, -kInfinity, 0.0},
      {kSaturationCurve, kInfinity, 1.0},
  };
  for (const auto& c : cases) {
    Values stored = kDefaults;
    stored[size_t(c.index)] = c.stored;
    Host host;
    // Each case moves one value away from the defaults, so only that parameter's handling is seen.
    EXPECT_EQ(host.Set(MakeChunk({0, 0, 0.0f}, stored)), AAX_SUCCESS);
    EXPECT_EQ(host.plugin->GetParam(c.index)->Value(), c.held) << c.index << " " << c.stored;
  }
}

TEST(StateChunk, ACurveOfPointSevenStaysAndSelectsTheFirstCurve) {
  Values stored = kDefaults;
  stored[kSaturationCurve] = 0.7;
  Host host;
  // Starting from 1.0 shows that the engine setting really changed to 0.
  host.SetValue(kSaturationCurve, 1.0);
  EXPECT_EQ(host.Set(MakeChunk({0, 0, 0.0f}, stored)), AAX_SUCCESS);
  EXPECT_EQ(host.plugin->GetParam(kSaturationCurve)->Value(), 0.7);
  // The parameter keeps the fractional 0.7 while the engine setting derived from it selects curve
  // 0.
  EXPECT_EQ(host.plugin->GetEngineSettings().saturationCurve.load(), 0);
}

TEST(StateChunk, AStoredValueThatIsNotANumberLeavesTheParameterAsItWas) {
  Values stored = kStored;
  stored[kOutput] = std::numeric_limits<double>::quiet_NaN();
  stored[kLevel] = std::numeric_limits<double>::quiet_NaN();
  Host host;
  host.Hold(kKept);
  // A NaN is skipped instead of clamped, and the values stored after it still restore.
  EXPECT_EQ(host.Set(MakeChunk({0, 0, 0.0f}, stored)), AAX_SUCCESS);
  EXPECT_EQ(host.plugin->GetParam(kOutput)->Value(), kKept[kOutput]);
  EXPECT_EQ(host.plugin->GetParam(kLevel)->Value(), kKept[kLevel]);
  // The values around them still restore.
  EXPECT_EQ(host.plugin->GetParam(kHighGain)->Value(), kStored[kHighGain]);
  // The gain still follows kKept's -12.5 dB, so the skipped Output did not reach the engine
  // settings.
  EXPECT_DOUBLE_EQ(host.plugin->GetEngineSettings().outputGain.load(), std::pow(10.0, -12.5 / 20.0));
  // No NaN is passed on to the host either.
  for (const auto& [id, normalized] : host.controller.parameterChanges)
    EXPECT_FALSE(std::isnan(normalized)) << id;
}

// Comparison looks only at the ten values. A different prefix still matches, a Level 4e-6 off
// matches while one 2e-5 off does not, and a NaN or a chunk too short to hold all ten values never
// matches.
TEST(StateChunk, AStoredChunkComparesByTheParameterValuesAlone) {
  const struct {
    const char* what;
    std::function<void(Host&, Bytes&)> change;
    bool equal;
  } cases[] = {
      {"as written", [](Host&, Bytes&) {}, true},
      {"Level changed from 6 to 7 since", [](Host& host, Bytes&) { host.Automate(kLevel, 7.0); }, false},
      {"another editor size and scale", [](Host&, Bytes& chunk) { std::memset(chunk.data(), 0x7F, 12); },
       true},
      {"a stored Level 4e-6 away",
       [](Host&, Bytes& chunk) {
         const double level = 6.000004;
         // Offset 44 is 12 + 8 * 4, the stored Level.
         std::memcpy(&chunk[44], &level, 8);
       },
       true},
      {"a stored Level 2e-5 away",
       [](Host&, Bytes& chunk) {
         const double level = 6.00002;
         std::memcpy(&chunk[44], &level, 8);
       },
       false},
      {"a stored value that is not a number", [](Host&, Bytes& chunk) { std::memset(&chunk[84], 0xFF, 8); },
       false},
      {"data cut at 91 bytes", [](Host&, Bytes& chunk) { chunk.resize(91); }, false},
      {"data cut at 12 bytes", [](Host&, Bytes& chunk) { chunk.resize(12); }, false},
      {"no data", [](Host&, Bytes& chunk) { chunk.clear(); }, false},
  };
  for (const auto& c : cases) {
    Host host;
    Bytes chunk = host.Get();
    // Each case writes its own chunk from a fresh instance before changing it. The Automate case
    // therefore compares an unchanged chunk with a changed live value.
    c.change(host, chunk);
    EXPECT_EQ(host.Matches(chunk), c.equal) << c.what;
  }
}

TEST(StateChunk, AChunkWithAnotherIdentifierComparesEqual) {
  Host host;
  // A chunk under another identifier is reported equal whatever it holds, even three bytes that
  // could not hold one value.
  EXPECT_TRUE(host.Matches(Bytes(3, 0xFF), kOtherID));
}

TEST(StateChunk, RequestsForAnotherChunkAreRefusedAndReadNothing) {
  Host host;
  // Starts at 1 so that the test can see a refused index clear it to 0. size below is set up the
  // same way.
  AAX_CTypeID id = 1;
  EXPECT_EQ(host.parameters->GetStateChunkId(0, &id), AAX_SUCCESS);
  EXPECT_EQ(id, kChunkID);
  for (int32_t index : {1, -1}) {
    id = 1;
    EXPECT_EQ(host.parameters->GetStateChunkId(index, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
    EXPECT_EQ(id, 0u);
  }

  int32_t size = 1;
  EXPECT_EQ(host.parameters->GetStateChunkSize(kChunkID, &size), AAX_SUCCESS);
  EXPECT_EQ(size, 92);
  EXPECT_EQ(host.parameters->GetStateChunkSize(kOtherID, &size), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(size, 0);

  Bytes bytes(92);
  AAX_SStateChunk record{92, kOtherID, bytes.data()};
  EXPECT_EQ(host.parameters->GetStateChunk(kOtherID, &record), AAX_ERROR_INVALID_CHUNK_ID);

  // Refused on the call's identifier even though the record names kChunkID. Nothing is restored
  // and nothing is sent to the host.
  EXPECT_EQ(host.Set(MakeChunk({1, 1, 1.0f}, kStored), kOtherID), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(host.Held(), kDefaults);
  EXPECT_TRUE(host.controller.parameterChanges.empty());
}

TEST(StateChunk, ARecordWithTooLittleRoomIsRefusedAndLeftUntouched) {
  Host host;
  Bytes bytes(91, 0xEE);
  AAX_SStateChunk record{91, kChunkID, bytes.data()};
  // 91 bytes is one short of the 92 needed. The call fails without writing, so both the bytes and
  // dataSize stay as given.
  EXPECT_EQ(host.parameters->GetStateChunk(kChunkID, &record), AAX_ERROR_CHUNK_TOO_SMALL);
  EXPECT_EQ(record.dataSize, 91);
  EXPECT_EQ(bytes, Bytes(91, 0xEE));
}

}  // namespace
