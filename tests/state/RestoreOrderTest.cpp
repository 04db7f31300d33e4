// The order of a restore as the framework runs it, seen from a plug-in that records every notification.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/iplug/IPlugAAX.h"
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

}  // namespace
