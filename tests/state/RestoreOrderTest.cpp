// The order of a restore as the framework runs it, seen from a plug-in that records every notification.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/iplug/IPlugAAX.h"
#include "plugin/Factory.h"
#include "plugin/KAVR.h"

namespace {

using Log = std::vector<std::string>;

struct LoggingController final : AAX_IController {
  explicit LoggingController(Log& log) : log(log) {}
  AAX_Result GetSampleRate(double* rate) const override {
    *rate = 48000.0;
    return AAX_SUCCESS;
  }
  AAX_Result SetSignalLatency(int32_t) override { return AAX_SUCCESS; }
  void ParameterChangedByPlugin(AAX_CParamID identifier, double) override {
    log.push_back(std::string("host ") + identifier);
  }
  Log& log;
};

// KAVR's configuration, with every parameter but index 7 made a host parameter, as in KAVR.
class LoggingPlugin final : public iplug::IPlugAAX {
 public:
  explicit LoggingPlugin(Log& log)
      : IPlugAAX(iplug::CreationInfo{}, MakePluginConfig()), log(log), controller(log) {
    for (int i = 0; i < NParams(); ++i)
      if (i != kSaturationCurve) GetParam(i)->SetupInt("p", 0, 0, 20, "", 0, "");
    Initialize(&controller);
    log.clear();
  }
  void OnParamChange(int paramIndex, iplug::EParamSource source, int) override {
    log.push_back("change " + std::to_string(paramIndex) +
                  (source == iplug::kPresetRecall ? " recall" : " other"));
  }

 protected:
  void StateRestored() override { log.push_back("restored"); }

 private:
  Log& log;
  LoggingController controller;
};

Log ExpectedRestore() {
  Log expected;
  for (int i = 0; i < 10; ++i) expected.push_back("change " + std::to_string(i) + " recall");
  for (const char* id : {"1", "2", "3", "4", "5", "6", "7", "9", "10"})
    expected.push_back(std::string("host ") + id);
  expected.push_back("restored");
  return expected;
}

TEST(RestoreOrder, EveryParameterIsNotifiedInAscendingOrderThenSentToTheHostThenTheEditorIsUpdated) {
  // Whole, truncated inside a value, and empty: the notifications do not depend on how much was read.
  for (int32_t size : {80, 45, 0}) {
    Log log;
    LoggingPlugin plugin(log);
    std::vector<uint8_t> data(size_t(size), 0);
    const AAX_SStateChunk record{size, AAX_FourCharCode("Kav1"), data.data()};
    EXPECT_EQ(plugin.SetStateChunk(record.chunkID, &record), AAX_SUCCESS);
    EXPECT_EQ(log, ExpectedRestore()) << size;
  }
}

// KAVR's own restore: by the time the host hears of the first restored value, every setting follows the
// restored values, and the host hears them in ascending order, "8" failing without a word.
TEST(RestoreOrder, KavrsSettingsFollowEveryRestoredValueBeforeTheHostHearsOfTheFirst) {
  struct Controller final : AAX_IController {
    AAX_Result GetSampleRate(double* rate) const override {
      *rate = 48000.0;
      return AAX_SUCCESS;
    }
    AAX_Result SetSignalLatency(int32_t) override { return AAX_SUCCESS; }
    void ParameterChangedByPlugin(AAX_CParamID identifier, double) override {
      heard.push_back(identifier);
      levelSteps.push_back(plugin->GetEngineSettings().levelSteps.load());
      highPots.push_back(plugin->GetEngineSettings().highPot.load());
    }
    KAVR* plugin = nullptr;
    std::vector<std::string> heard;
    std::vector<int> levelSteps;
    std::vector<double> highPots;
  } controller;
  AAX_CEffectParameters* parameters = CreateParametersObject();
  controller.plugin = static_cast<KAVR*>(parameters);
  ASSERT_EQ(parameters->Initialize(&controller), AAX_SUCCESS);
  // Output, Gain, High Gain, Low Gain, Level, then the rest at their defaults.
  const double values[10] = {0, 0, 3, 1, 12, 0, 1, 0, 0, 0};
  std::vector<uint8_t> data(12, 0);
  for (double value : values) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    data.insert(data.end(), bytes, bytes + 8);
  }
  const AAX_SStateChunk record{int32_t(data.size()), AAX_FourCharCode("Kav1"), data.data()};
  ASSERT_EQ(parameters->SetStateChunk(record.chunkID, &record), AAX_SUCCESS);
  EXPECT_EQ(controller.heard, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "9", "10"}));
  for (size_t i = 0; i < controller.heard.size(); ++i) {
    EXPECT_EQ(controller.levelSteps[i], 12) << controller.heard[i];
    EXPECT_EQ(controller.highPots[i], 0.22) << controller.heard[i];
  }
  parameters->DropReference();
}

}  // namespace
