// The state chunk as a host uses it: saved, restored, compared, and handed chunks of every length, random
// bytes and values that are not numbers, with wrong identifiers too. The chunk's bytes lie against pages
// the process may not touch, so that a read past them (or before them) is caught.
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "host/validate/KavrParameters.h"
#include "host/validate/ValidationHost.h"
#include "host/validate/Validator.h"

namespace {

constexpr double kRate = 48000.0;
// The longest length CheckLengths tries: the full 92-byte chunk plus 28 bytes more, so lengths
// past a whole chunk are covered too.
constexpr int kLongestShortChunk = 120;
// One mebibyte: the size of the largest random chunks, and the divisor that turns the random
// bytes' total into MB in the summary.
constexpr size_t kMegabyte = size_t(1) << 20;
// Frames of noise CheckSane renders after each restore.
constexpr int kValueFrames = 256;

// Bytes that end right before (or begin right after) a page that may not be touched.
class GuardedBytes {
 public:
  // kAfter puts the data's last byte right against the high guard page, so a read past the end
  // faults; kBefore puts its first byte right after the low guard page, so a read before the start
  // faults.
  enum class Side { kAfter, kBefore };

  // Maps the data's pages, rounded up, plus one guard page on each side. Example with 4096-byte
  // pages and size 92: one data page and three pages in all; kAfter puts the data at offset 8100,
  // ending at the high guard. For size 0 both sides give the same address, so any access faults.
  // If mmap fails, base stays null and Valid() is false.
  GuardedBytes(size_t size, Side side) : size(size) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t dataPages = (size + page - 1) / page;
    length = (dataPages + 2) * page;
    void* mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base = mapped == MAP_FAILED ? nullptr : static_cast<uint8_t*>(mapped);
    if (base == nullptr) return;
    // Only the first and last pages lose all access; the pages between stay readable and writable.
    mprotect(base, page, PROT_NONE);
    mprotect(base + length - page, page, PROT_NONE);
    lowGuardEnd = base + page;
    highGuard = base + length - page;
    data = side == Side::kAfter ? highGuard - size : lowGuardEnd;
  }
  // Unmaps the whole mapping, guards included; nothing is unmapped when the mapping failed.
  ~GuardedBytes() {
    if (base != nullptr) munmap(base, length);
  }
  // The object owns its mapping, so a copy would unmap it a second time.
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  bool Valid() const { return base != nullptr; }
  uint8_t* Data() const { return data; }
  size_t Size() const { return size; }
  // Tells whether a faulting address lies in either guard page, which is how OnFault separates the
  // call's overruns from any other fault.
  bool InGuard(const void* address) const {
    const auto* at = static_cast<const uint8_t*>(address);
    return (at >= base && at < lowGuardEnd) || (at >= highGuard && at < base + length);
  }

 private:
  size_t size;
  size_t length = 0;
  uint8_t* base = nullptr;
  uint8_t* lowGuardEnd = nullptr;
  uint8_t* highGuard = nullptr;
  uint8_t* data = nullptr;
};

// The bytes StaysInside is watching; null outside it, so that OnFault passes every fault on.
const GuardedBytes* gGuarded = nullptr;
// Where OnFault jumps back into StaysInside when the call touches a guard page.
sigjmp_buf gFaultJump;
// The SIGSEGV action in place before StaysInside, restored after the call and by OnFault for
// faults that are not ours.
struct sigaction gPreviousAction;

// After restoring the previous action the handler returns, the faulting instruction runs again and
// the previous action handles it.
void OnFault(int signal, siginfo_t* info, void* context) {
  if (gGuarded != nullptr && gGuarded->InGuard(info->si_addr)) siglongjmp(gFaultJump, 1);
  // Not ours: the previous handler (the default, or a sanitizer's) takes the same fault again.
  sigaction(signal, &gPreviousAction, nullptr);
  (void)context;
}

// Runs the call; false when it touched the guard pages around the bytes (the call is then cut short).
bool StaysInside(const GuardedBytes& bytes, const std::function<void()>& call) {
  // SA_SIGINFO makes si_addr available to OnFault; SA_NODEFER leaves SIGSEGV unblocked while the
  // handler runs.
  struct sigaction action {};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, &gPreviousAction);
  gGuarded = &bytes;
  // sigsetjmp returns 0 on the way in and 1 when OnFault jumps back, in which case the call is not
  // resumed. The saved signal mask is restored by the jump.
  const bool inside = sigsetjmp(gFaultJump, 1) == 0;
  if (inside) call();
  // The pointer is cleared before the previous action comes back, so no later fault is taken for
  // ours.
  gGuarded = nullptr;
  sigaction(SIGSEGV, &gPreviousAction, nullptr);
  return inside;
}

using Values = std::array<double, kChunkValues>;

// The real value of every host parameter, by its place among the chunk's values (NaN: no host parameter).
Values HostValues(const TestInstance& instance) {
  // Places with no host parameter (place 7, the curve selector) are left as NaN.
  Values values;
  values.fill(NAN);
  for (const ExpectedParameter& expected : kExpectedParameters)
    if (expected.chunkIndex >= 0) {
      const AAX_IParameter& parameter = instance.Host().FindParameter(expected.identifier);
      values[size_t(expected.chunkIndex)] =
          parameter.NormalizedToReal(instance.Normalized(expected.identifier));
    }
  return values;
}

// Linear search of the expected parameters; null for the curve selector's place, which no entry
// claims.
const ExpectedParameter* AtPlace(int place) {
  for (const ExpectedParameter& expected : kExpectedParameters)
    if (expected.chunkIndex == place) return &expected;
  return nullptr;
}

// A stored value as the plug-in takes it: clamped, whole parameters rounded first; not a number: unchanged.
double Constrained(const ExpectedParameter& parameter, double stored, double previous) {
  // Example: a Level of 20.6 rounds to 21 and clamps to 20; an Output of -100 is not rounded and
  // clamps to -96; a NaN keeps the previous value.
  if (std::isnan(stored)) return previous;
  if (parameter.type != AAX_EParameterType::Double) stored = std::round(stored);
  return std::clamp(stored, parameter.minimum, parameter.maximum);
}

bool SameValue(const ExpectedParameter& parameter, double a, double b) {
  // Double parameters match within 1e-9 after the round trip through normalized values;
  // whole-number parameters must be exactly equal.
  return parameter.type == AAX_EParameterType::Double ? std::fabs(a - b) <= 1e-9 : a == b;
}

// Only parameters that have a chunk place are set, so the master bypass is left alone.
void Randomise(TestInstance& instance, TestContext& context) {
  for (const ExpectedParameter& expected : kExpectedParameters)
    if (expected.chunkIndex >= 0) instance.SetNormalized(expected.identifier, context.Uniform(0.0, 1.0));
}

// Reads a place's float64 after the 12-byte editor prefix; place 4, for example, occupies bytes 44
// to 51. The chunk must hold at least 12 + 8 × (place + 1) bytes.
double StoredValue(const std::vector<uint8_t>& chunk, int place) {
  double value = 0;
  std::memcpy(&value, chunk.data() + kEditorPrefixBytes + 8 * place, sizeof value);
  return value;
}

// Wraps the bytes in a record whose size field is int32_t, passing the identifier both as the
// argument and in the record.
AAX_Result SetChunk(TestInstance& instance, AAX_CTypeID id, uint8_t* data, size_t size) {
  const AAX_SStateChunk record{int32_t(size), id, data};
  return instance.Effect().SetStateChunk(id, &record);
}

// 0 or 1 as CompareStateChunk answers, -1 when it fails or answers anything else.
int Matches(TestInstance& instance, AAX_CTypeID id, uint8_t* data, size_t size) {
  const AAX_SStateChunk record{int32_t(size), id, data};
  // Starts at 2 so that a call that leaves the answer unwritten reads as more than 1, and so as
  // -1.
  AAX_CBoolean equal = 2;
  if (instance.Effect().CompareStateChunk(&record, &equal) != AAX_SUCCESS || equal > 1) return -1;
  return equal;
}

// What a host may rely on after any restore: a 92-byte chunk of values inside their ranges, finite audio.
std::string CheckSane(TestInstance& instance, std::mt19937_64& random) {
  // A place with no parameter is held to 0 to 1. The negated test also rejects NaN. An empty
  // string means every check passed.
  const std::vector<uint8_t> chunk = instance.Host().SaveState();
  if (chunk.size() != size_t(kChunkBytes))
    return "the chunk saved afterwards has " + std::to_string(chunk.size()) + " bytes";
  for (int place = 0; place < kChunkValues; ++place) {
    const ExpectedParameter* parameter = AtPlace(place);
    const double low = parameter ? parameter->minimum : 0.0, high = parameter ? parameter->maximum : 1.0;
    const double value = StoredValue(chunk, place);
    if (!(value >= low && value <= high))
      return "value " + std::to_string(place) + " is " + std::to_string(value) +
             " afterwards, outside its range";
  }
  const Signal out = instance.Process(Noise(instance.Channels(), kValueFrames, 0.5f, random), kValueFrames);
  if (Scan(out).nonFinite > 0) return "the audio rendered afterwards is not finite";
  return "";
}

// Save, randomise, restore: every value back, the bytes the same, and the comparisons a host makes.
void CheckRoundTrip(const Module& module, TestContext& context, Problems& problems) {
  TestInstance instance(module, 2, kRate);
  Randomise(instance, context);
  const Values before = HostValues(instance);
  // Two saves in a row must give identical bytes.
  std::vector<uint8_t> chunk = instance.Host().SaveState();
  if (instance.Host().SaveState() != chunk) problems.Add("saving twice gives two different chunks");
  if (chunk.size() != size_t(kChunkBytes))
    problems.Add("the chunk has " + std::to_string(chunk.size()) + " bytes");
  // Randomising again gives the restore something to undo.
  Randomise(instance, context);
  instance.Host().RestoreState(chunk);
  const Values after = HostValues(instance);
  for (int place = 0; place < kChunkValues; ++place)
    if (const ExpectedParameter* parameter = AtPlace(place);
        parameter && !SameValue(*parameter, before[size_t(place)], after[size_t(place)]))
      problems.Add(std::string(parameter->name) + " restores as " + std::to_string(after[size_t(place)]) +
                   ", not " + std::to_string(before[size_t(place)]));
  if (instance.Host().SaveState() != chunk) problems.Add("a restored chunk saves again as other bytes");

  if (Matches(instance, kChunkId, chunk.data(), chunk.size()) != 1)
    problems.Add("a saved chunk does not compare equal");
  // Bytes 0 and 9 fall inside the 12-byte editor prefix (width and scale), so the chunk should
  // still compare equal.
  std::vector<uint8_t> otherPrefix = chunk;
  otherPrefix[0] ^= 0x5a;
  otherPrefix[9] ^= 0x01;
  if (Matches(instance, kChunkId, otherPrefix.data(), otherPrefix.size()) != 1)
    problems.Add("a chunk that differs only in the editor's size compares unequal");
  // Level runs from 0 to 20: one step up, or down to 19 at the top, always changes it and keeps it
  // in range.
  const double level = instance.Host().FindParameter("5").NormalizedToReal(instance.Normalized("5"));
  instance.SetValue("5", level == 20 ? 19 : level + 1);
  if (Matches(instance, kChunkId, chunk.data(), chunk.size()) != 0)
    problems.Add("a chunk still compares equal after Level changed");
}

// A chunk restored into a new instance gives the same audio as the instance it came from.
void CheckRestoredOutput(const Module& module, TestContext& context, Problems& problems) {
  // Mono and stereo, each rendering half a second (24000 frames) in 512-frame blocks; Compare's at
  // is the first frame that differs, or negative when none does.
  for (int channels : {1, 2}) {
    TestInstance original(module, channels, kRate), restored(module, channels, kRate);
    Randomise(original, context);
    restored.Host().RestoreState(original.Host().SaveState());
    const Signal in = Noise(channels, int64_t(kRate / 2), 0.5f, context.Random());
    const Difference difference = Compare(original.Process(in, 512), restored.Process(in, 512));
    if (difference.at >= 0)
      problems.Add("a new instance with the restored chunk renders differently, from frame " +
                   std::to_string(difference.at));
  }
}

// Every length from 0 to 120: the values the data holds are taken, the first one cut short becomes 0, and
// those after it keep their values; nothing is read outside the data.
void CheckLengths(const Module& module, TestContext& context, Problems& problems) {
  TestInstance instance(module, 2, kRate);
  // 121 lengths × 2 sources × 2 sides: 484 restores into one instance.
  for (int length = 0; length <= kLongestShortChunk; ++length)
    for (bool fromSavedChunk : {true, false})
      for (GuardedBytes::Side side : {GuardedBytes::Side::kAfter, GuardedBytes::Side::kBefore}) {
        Randomise(instance, context);
        std::vector<uint8_t> bytes = instance.Host().SaveState();
        // Randomised after saving, so that the values the chunk restores differ from the
        // instance's current ones.
        Randomise(instance, context);
        bytes.resize(size_t(length));
        // For a saved state, the bytes up to min(length, 92) stay as saved and any beyond are
        // random; otherwise every byte is random. Length 100, for example, keeps 0 to 91 and
        // randomises 92 to 99.
        for (size_t i = fromSavedChunk ? std::min<size_t>(length, kChunkBytes) : 0; i < bytes.size(); ++i)
          bytes[i] = uint8_t(context.Whole(0, 255));
        const Values before = HostValues(instance);
        const std::string what =
            std::to_string(length) + "-byte chunk of " + (fromSavedChunk ? "a saved state" : "random bytes");
        // A fresh guarded mapping for each case, with the data placed according to side.
        GuardedBytes guarded(size_t(length), side);
        if (!guarded.Valid()) {
          problems.Add("no memory for a guarded chunk");
          return;
        }
        std::memcpy(guarded.Data(), bytes.data(), bytes.size());
        AAX_Result result = AAX_SUCCESS;
        int matches = 0;
        // Both the restore and the comparison run under the guard; a fault abandons the remaining
        // cases.
        if (!StaysInside(guarded, [&] {
              result = SetChunk(instance, kChunkId, guarded.Data(), guarded.Size());
              matches = Matches(instance, kChunkId, guarded.Data(), guarded.Size());
            })) {
          problems.Add(what + ": read outside its data");
          return;
        }
        if (result != AAX_SUCCESS) problems.Add(what + ": SetStateChunk gave " + std::to_string(result));
        if (matches < 0) problems.Add(what + ": CompareStateChunk failed");

        const Values after = HostValues(instance);
        // Example: length 30 gives (30 − 12) / 8 = 2, so places 0 and 1 are taken, place 2 becomes
        // 0 (constrained), and 3 onward keep their values. Length 11 gives -1, so nothing changes.
        // Length 92 gives 10, past the last place, so all places are taken.
        const int cut = length < kEditorPrefixBytes ? -1 : (length - kEditorPrefixBytes) / 8;
        for (int place = 0; place < kChunkValues; ++place) {
          const ExpectedParameter* parameter = AtPlace(place);
          if (parameter == nullptr) continue;
          const double previous = before[size_t(place)];
          const double expected = cut < 0 || place > cut ? previous
                                  : place == cut
                                      ? Constrained(*parameter, 0.0, previous)
                                      : Constrained(*parameter, StoredValue(bytes, place), previous);
          if (!SameValue(*parameter, after[size_t(place)], expected)) {
            problems.Add(what + ": " + parameter->name + " became " + std::to_string(after[size_t(place)]) +
                         ", not " + std::to_string(expected));
            // One report per case; later places are not checked.
            break;
          }
        }
        if (const std::string problem = CheckSane(instance, context.Random()); !problem.empty())
          problems.Add(what + ": " + problem);
      }
}

// Random bytes, many megabytes of them, 1 MB chunks among them.
size_t CheckRandomChunks(const Module& module, TestContext& context, Problems& problems) {
  TestInstance instance(module, 2, kRate);
  // 8 × strictness sizes from 121 to 65536 bytes, longer than any that CheckLengths tries,
  // followed by one megabyte chunk, or four at strictness 10 and above.
  std::vector<size_t> sizes(size_t(8 * context.Strictness()));
  for (size_t& size : sizes) size = size_t(context.Whole(kLongestShortChunk + 1, 65536));
  sizes.insert(sizes.end(), context.Strictness() >= 10 ? 4 : 1, kMegabyte);
  size_t total = 0;
  for (size_t size : sizes) {
    GuardedBytes guarded(size, GuardedBytes::Side::kAfter);
    if (!guarded.Valid()) {
      problems.Add("no memory for a guarded chunk");
      break;
    }
    // Fills eight bytes at a time and truncates the last word: size 13 copies 8 bytes, then 5.
    for (size_t i = 0; i < size; i += 8) {
      const uint64_t word = context.Random()();
      std::memcpy(guarded.Data() + i, &word, std::min<size_t>(8, size - i));
    }
    AAX_Result result = AAX_SUCCESS;
    int matches = 0;
    const std::string what = "a chunk of " + std::to_string(size) + " random bytes";
    if (!StaysInside(guarded, [&] {
          result = SetChunk(instance, kChunkId, guarded.Data(), size);
          matches = Matches(instance, kChunkId, guarded.Data(), size);
        }))
      problems.Add(what + ": read outside its data");
    else if (result != AAX_SUCCESS || matches < 0)
      problems.Add(what + ": result " + std::to_string(result) + ", comparison " + std::to_string(matches));
    else if (const std::string problem = CheckSane(instance, context.Random()); !problem.empty())
      problems.Add(what + ": " + problem);
    // Every chunk's size is added, including those that were reported, and the total goes into the
    // summary.
    total += size;
  }
  return total;
}

// A named bit pattern, written into the chunk as a float64 value.
struct SpecialValue {
  const char* name;
  uint64_t bits;
};

constexpr SpecialValue kSpecialValues[] = {
    {"a quiet NaN", 0x7ff8000000000000},
    {"a negative NaN", 0xfff8000000000000},
    {"a signalling NaN", 0x7ff0000000000001},
    {"+inf", 0x7ff0000000000000},
    {"-inf", 0xfff0000000000000},
    {"the largest double", 0x7fefffffffffffff},
    {"the most negative double", 0xffefffffffffffff},
    {"the smallest subnormal", 0x0000000000000001},
};

// Every value place in turn holds a value that is not a number, or the ends of what a double holds.
void CheckSpecialValues(const Module& module, TestContext& context, Problems& problems) {
  TestInstance instance(module, 2, kRate);
  for (int place = 0; place < kChunkValues; ++place)
    for (const SpecialValue& special : kSpecialValues) {
      Randomise(instance, context);
      std::vector<uint8_t> chunk = instance.Host().SaveState();
      // One place in a freshly saved chunk is overwritten; the other places keep valid values.
      std::memcpy(chunk.data() + kEditorPrefixBytes + 8 * place, &special.bits, 8);
      const std::string what = std::string(special.name) + " as value " + std::to_string(place);
      if (SetChunk(instance, kChunkId, chunk.data(), chunk.size()) != AAX_SUCCESS)
        problems.Add(what + ": refused");
      else if (const std::string problem = CheckSane(instance, context.Random()); !problem.empty())
        problems.Add(what + ": " + problem);
    }
}

// Chunk indices and identifiers that are not the plug-in's, and a host's record with too little room.
void CheckResultCodes(const Module& module, Problems& problems) {
  TestInstance instance(module, 2, kRate);
  AAX_IEffectParameters& effect = instance.Effect();
  int32_t count = 0;
  if (effect.GetNumberOfChunks(&count) != AAX_SUCCESS || count != 1) problems.Add("not exactly one chunk");
  AAX_CTypeID id = 0;
  if (effect.GetStateChunkId(0, &id) != AAX_SUCCESS || id != kChunkId) problems.Add("chunk 0 is not 'Kav1'");
  // id is preset to 1 so that a refusal that leaves the out value unreset is caught.
  for (int32_t index : {1, -1, 1000}) {
    id = 1;
    if (effect.GetStateChunkId(index, &id) != AAX_ERROR_INVALID_CHUNK_INDEX || id != 0)
      problems.Add("chunk index " + std::to_string(index) +
                   " is not refused with AAX_ERROR_INVALID_CHUNK_INDEX");
  }
  std::vector<uint8_t> saved = instance.Host().SaveState();
  for (AAX_CTypeID wrong :
       {AAX_CTypeID(0), AAX_FourCharCode("Kav2"), AAX_FourCharCode("kav1"), AAX_CTypeID(0xffffffff)}) {
    // size is preset to 1 for the same reason: a refusal must set it to 0.
    int32_t size = 1;
    if (effect.GetStateChunkSize(wrong, &size) != AAX_ERROR_INVALID_CHUNK_ID || size != 0)
      problems.Add(
          "the size of a chunk of another identifier is not refused with AAX_ERROR_INVALID_CHUNK_ID");
    std::vector<uint8_t> room(kChunkBytes);
    AAX_SStateChunk record{kChunkBytes, wrong, room.data()};
    if (effect.GetStateChunk(wrong, &record) != AAX_ERROR_INVALID_CHUNK_ID)
      problems.Add("a chunk of another identifier is not refused with AAX_ERROR_INVALID_CHUNK_ID");
    std::vector<uint8_t> zeros(kChunkBytes, 0);
    if (SetChunk(instance, wrong, zeros.data(), zeros.size()) != AAX_ERROR_INVALID_CHUNK_ID)
      problems.Add("restoring a chunk of another identifier is not refused with AAX_ERROR_INVALID_CHUNK_ID");
    // None of the refused calls may change the saved state.
    if (instance.Host().SaveState() != saved) problems.Add("a chunk of another identifier changed the state");
    // With a wrong identifier, the comparison is still expected to succeed and answer equal.
    if (Matches(instance, wrong, zeros.data(), zeros.size()) != 1)
      problems.Add("a chunk of another identifier does not compare equal");
  }
  // The chunk into exactly its size, and into one byte less: never a byte written past the room.
  for (size_t room : {size_t(kChunkBytes), size_t(kChunkBytes - 1)}) {
    // With kAfter, a room one byte short places the chunk's 92nd byte in the high guard page, so
    // any write past the room faults.
    GuardedBytes guarded(room, GuardedBytes::Side::kAfter);
    AAX_SStateChunk record{int32_t(room), kChunkId, guarded.Data()};
    AAX_Result result = AAX_SUCCESS;
    if (!StaysInside(guarded, [&] { result = effect.GetStateChunk(kChunkId, &record); }))
      problems.Add("GetStateChunk wrote past a room of " + std::to_string(room) + " bytes");
    else if (room == size_t(kChunkBytes) &&
             (result != AAX_SUCCESS || std::memcmp(guarded.Data(), saved.data(), room) != 0))
      problems.Add("GetStateChunk into a room of its size gave " + std::to_string(result));
    else if (room < size_t(kChunkBytes) && result == AAX_SUCCESS)
      problems.Add("GetStateChunk reported success into a room too small for the chunk");
  }
}

}  // namespace

// The checks run in order on the shared module, each with its own instances; CheckRandomChunks's
// byte total goes into the summary.
Outcome State(TestContext& context) {
  const Module& module = context.SharedModule();
  Problems problems;
  CheckRoundTrip(module, context, problems);
  CheckRestoredOutput(module, context, problems);
  CheckLengths(module, context, problems);
  const size_t randomBytes = CheckRandomChunks(module, context, problems);
  CheckSpecialValues(module, context, problems);
  CheckResultCodes(module, problems);
  // snprintf truncates the summary if it exceeds 320 characters.
  char summary[320];
  std::snprintf(
      summary, sizeof summary,
      "saved, randomised and restored to the bit; a new instance restored renders the same; every "
      "length 0 to %d, %.1f MB of random chunks, NaN and infinities at each of the %d values, wrong "
      "identifiers: the documented results, nothing read outside the data",
      kLongestShortChunk, double(randomBytes) / double(kMegabyte), kChunkValues);
  return problems.Result(summary);
}
