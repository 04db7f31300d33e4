// The effect's description, through the registration routine and a host that records it.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/aax/AAX_HostServices.h"
#include "platform/iplug/IPlugAAX.h"
#include "plugin/Description.h"
#include "plugin/KAVR.h"
#include "tests/description/RecordingHost.h"

namespace {

using enum AAX_EProperty;

// Routes host services to a recording object for each test, so assertion reports and trace lines
// raised while registering land in services.
class Description : public testing::Test {
 protected:
  // Started before Register so reports reach services. TearDown stops them before services is
  // destroyed with the fixture.
  void SetUp() override { AAX::StartHostServices(&services); }
  void TearDown() override { AAX::StopHostServices(); }

  // AAXRegisterPlugin hands the host collection to DescribeEffects and turns the outcome, thrown
  // or returned, into the code given back here.
  AAX_Result Register() { return AAXRegisterPlugin(&collection, DescribeEffects); }

  RecordingServices services;
  RecordingCollection collection;
};

TEST_F(Description, TheEffectHasOneTitleAndOnePackageTitleAndItsCategory) {
  ASSERT_EQ(Register(), AAX_SUCCESS);
  EXPECT_EQ(collection.Effect().titles, std::vector<std::string>{"KAVR"});
  EXPECT_EQ(collection.packageTitles, std::vector<std::string>{"KAVR"});
  EXPECT_EQ(collection.Effect().categoryBits, std::vector<uint32_t>{0x40});
  EXPECT_TRUE(services.assertions.empty());
}

TEST_F(Description, TheTwoComponentsAreMonoThenStereoWithCodesBypassTransportAndNoMidi) {
  ASSERT_EQ(Register(), AAX_SUCCESS);
  const struct {
    AAX_EStemFormat stemFormat;
    AAX_CTypeID nativeCode, audioSuiteCode;
  } expected[] = {
      {0x1, AAX_FourCharCode("IEF1"), AAX_FourCharCode("IEA1")},
      {0x10002, AAX_FourCharCode("IEF2"), AAX_FourCharCode("IEA2")},
  };
  const std::vector<RecordingComponent*>& components = collection.Effect().components;
  ASSERT_EQ(components.size(), std::size(expected));
  for (size_t c = 0; c < std::size(expected); ++c) {
    SCOPED_TRACE(c);
    const RecordingComponent& component = *components[c];
    const std::map<AAX_EProperty, uint32_t> properties = {
        {InputStemFormat, expected[c].stemFormat},
        {OutputStemFormat, expected[c].stemFormat},
        {ManufacturerID, AAX_FourCharCode("Kvro")},
        {ProductID, AAX_FourCharCode("Kav1")},
        {PlugInID_Native, expected[c].nativeCode},
        {PlugInID_AudioSuite, expected[c].audioSuiteCode},
        {CanBypass, 1},
        {UsesTransport, 1},
        {LatencyContribution, 0},
    };
    EXPECT_EQ(component.properties, properties);
    EXPECT_EQ(component.nodes,
              (std::vector<RecordedNode>{{AAX_EMIDINodeType::Transport, "Transport", 0xFFFF}}));
    EXPECT_TRUE(component.auxOutputStems.empty());
    EXPECT_TRUE(component.meters.empty());
    EXPECT_EQ(component.sideChainInputs, 0);
    // Each component gets exactly one render procedure, iplug::RenderCallback.
    EXPECT_EQ(component.renderProcs, std::vector<AAX_CRenderProc>{iplug::RenderCallback});
  }
}

TEST_F(Description, TheCreateProceduresMakeAnInstanceAndThenAnEditorObject) {
  ASSERT_EQ(Register(), AAX_SUCCESS);
  const auto& procs = collection.Effect().createProcs;
  ASSERT_EQ(procs.size(), 2u);
  ASSERT_EQ(procs[0].first, kAAX_ProcPtrID_Create_EffectParameters);
  ASSERT_EQ(procs[1].first, kAAX_ProcPtrID_Create_EffectGUI);

  // Create procs are stored as generic pointers beside their kind, so each must be cast to the
  // type matching that kind before it is called.
  AAX_IEffectParameters* instance = reinterpret_cast<AAX_CCreateEffectParametersProc>(procs[0].second)();
  ASSERT_NE(instance, nullptr);
  const KAVR* plugin = dynamic_cast<KAVR*>(instance);
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->GetParam(kLevel)->Value(), 6.0);
  // The instance is handed out holding one reference, so a single drop brings the count to zero.
  EXPECT_EQ(instance->DropReference(), 0u);

  AAX_IEffectGUI* editor = reinterpret_cast<AAX_CCreateEffectGUIProc>(procs[1].second)();
  ASSERT_NE(editor, nullptr);
  // The editor also starts at one reference: adding one makes 2, and two drops reach 0.
  EXPECT_EQ(editor->AddReference(), 2u);
  EXPECT_EQ(editor->DropReference(), 1u);
  EXPECT_EQ(editor->DropReference(), 0u);
}

TEST_F(Description, TheEffectIsRegisteredUnderItsIdentifierWithVendorAndVersion) {
  ASSERT_EQ(Register(), AAX_SUCCESS);
  ASSERT_EQ(collection.registered.size(), 1u);
  EXPECT_EQ(collection.registered[0].first, "com.kelvaro.aax.KAVR");
  // The registered descriptor must be the same effect that Effect() returns.
  EXPECT_EQ(collection.registered[0].second, &collection.Effect());
  EXPECT_EQ(collection.vendorNames, std::vector<std::string>{"Kelvaro"});
  EXPECT_EQ(collection.versions, std::vector<uint32_t>{0x30000});
}

// An empty line ends the list. "KAVR\n\nK" stops at the empty second line, so K is never added.
// "\nKAVR" starts with an empty line and gives no titles. A trailing newline adds no empty title.
TEST(DescriptionTitles, EachLineOfTheNameUpToAnEmptyOneIsATitleAndAPackageTitle) {
  const struct {
    const char* name;
    std::vector<std::string> titles;
  } cases[] = {
      {"KAVR", {"KAVR"}},
      {"KAVR\nKelvaro KAVR\nK", {"KAVR", "Kelvaro KAVR", "K"}},
      {"KAVR\nK\n", {"KAVR", "K"}},
      {"KAVR\n\nK", {"KAVR"}},
      {"\nKAVR", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    RecordingCollection collection;
    // A new collection per case, so titles from one case do not carry over.
    AAX_ICollection sdkCollection(&collection);
    AAX_IEffectDescriptor& effect = *sdkCollection.CreateEffectDescriptor();
    EXPECT_EQ(AddEffectTitles(effect, sdkCollection, c.name), AAX_SUCCESS);
    EXPECT_EQ(collection.Effect().titles, c.titles) << c.name;
    EXPECT_EQ(collection.packageTitles, c.titles) << c.name;
  }
}

TEST_F(Description, WithoutAnEffectDescriptorNothingElseIsCalled) {
  // A null first descriptor ends registration at once, with no further host call and no assertion
  // report.
  collection.host.nulls.insert("NewEffectDescriptor");
  EXPECT_EQ(Register(), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(collection.host.calls, std::vector<std::string>{"NewEffectDescriptor"});
  EXPECT_TRUE(services.assertions.empty());
}

// A failure in these steps does not stop the description. It carries on, reports through
// assertions, still sets vendor and version, and returns the failing code.
TEST(DescriptionFailures, AFailingCountedStepLeavesTheEffectUnregisteredButSetsVendorAndVersion) {
  const struct {
    const char* call;
    AAX_Result code;
    size_t assertions;  // after each component once the result has failed, then once before the end
  } cases[] = {
      {"AddTitle", -20001, 3},
      {"AddCategoryBits", -20005, 3},
      {"AddCreateProc", -20009, 1},
      {"RegisterEffect", -20011, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    RecordingServices services;
    AAX::StartHostServices(&services);
    RecordingCollection collection;
    collection.host.failures[c.call] = c.code;

    EXPECT_EQ(AAXRegisterPlugin(&collection, DescribeEffects), c.code);
    EXPECT_TRUE(collection.registered.empty());
    EXPECT_EQ(collection.vendorNames, std::vector<std::string>{"Kelvaro"});
    EXPECT_EQ(collection.versions, std::vector<uint32_t>{0x30000});
    ASSERT_EQ(services.assertions.size(), c.assertions);
    // Every report comes from Description.cpp, with the same note and flag value 1.
    for (const RecordedAssertion& assertion : services.assertions) {
      EXPECT_NE(assertion.file.find("Description.cpp"), std::string::npos);
      EXPECT_EQ(assertion.note, "err == AAX_SUCCESS");
      EXPECT_EQ(assertion.flags, 1);
    }
    // Stopped inside the loop because services is local to each pass.
    AAX::StopHostServices();
  }
}

// Unlike the counted steps, these failures abort the description from inside a component.
// AAXRegisterPlugin returns the code and traces one line, and the vendor and version calls are
// never reached.
TEST(DescriptionFailures, AFailingHostCallInsideAComponentEndsTheDescriptionWithItsCode) {
  const struct {
    const char* call;
    AAX_Result code;
  } cases[] = {
      {"NewComponentDescriptor", AAX_ERROR_NULL_OBJECT},
      {"AddMIDINode", -20002},
      {"AddProperty", -20003},
      {"AddRenderProc", -20012},
      {"AddComponent", -20013},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    RecordingServices services;
    AAX::StartHostServices(&services);
    RecordingCollection collection;
    // GivesNull consults only nulls, so NewComponentDescriptor can fail here only by returning
    // null.
    if (c.code == AAX_ERROR_NULL_OBJECT)
      collection.host.nulls.insert(c.call);
    else
      collection.host.failures[c.call] = c.code;

    EXPECT_EQ(AAXRegisterPlugin(&collection, DescribeEffects), c.code);
    EXPECT_TRUE(collection.registered.empty());
    EXPECT_TRUE(collection.vendorNames.empty());
    EXPECT_TRUE(collection.versions.empty());
    EXPECT_TRUE(services.assertions.empty());
    ASSERT_EQ(services.traces.size(), 1u);
    // rfind with position 0 returns 0 only when the trace starts with this prefix.
    EXPECT_EQ(services.traces[0].rfind("AAXRegisterPlugin exception caught: ", 0), 0u) << services.traces[0];
    AAX::StopHostServices();
  }
}

TEST_F(Description, FailingPackageTitleVendorOrVersionCallsLeaveTheResultZero) {
  // The codes of these three calls are ignored: registration still succeeds and the effect is
  // registered.
  for (const char* call : {"AddPackageTitle", "SetVendorName", "SetPackageVersionNumber"}) {
    // A collection per call name; it hides the fixture's member, while the fixture's services
    // still collect reports.
    RecordingCollection collection;
    collection.host.failures[call] = -20001;
    EXPECT_EQ(AAXRegisterPlugin(&collection, DescribeEffects), AAX_SUCCESS) << call;
    EXPECT_EQ(collection.registered.size(), 1u) << call;
  }
  EXPECT_TRUE(services.assertions.empty());
}

TEST_F(Description, ARepeatedRegistrationDescribesTheEffectAgainWithTheSameResult) {
  EXPECT_EQ(Register(), AAX_SUCCESS);
  const std::vector<std::string> first = collection.host.calls;
  collection.host.calls.clear();
  EXPECT_EQ(Register(), AAX_SUCCESS);
  // The second pass makes the same calls in the same order as the first.
  EXPECT_EQ(collection.host.calls, first);
  ASSERT_EQ(collection.registered.size(), 2u);
  // Each pass creates and registers its own effect descriptor.
  EXPECT_NE(collection.registered[0].second, collection.registered[1].second);
  EXPECT_EQ(collection.effects[1]->components.size(), 2u);
}

TEST(Registration, AnExceptionOtherThanAResultErrorGivesUnknownException) {
  RecordingCollection collection;
  const auto throwing = [](AAX_ICollection*) -> AAX_Result { throw std::runtime_error("out of luck"); };
  // An exception that carries no result code maps to AAX_ERROR_UNKNOWN_EXCEPTION.
  EXPECT_EQ(AAXRegisterPlugin(&collection, throwing), AAX_ERROR_UNKNOWN_EXCEPTION);
}

TEST(Registration, WithoutAHostCollectionTheDescriptionHasNoDescriptor) {
  EXPECT_EQ(AAXRegisterPlugin(nullptr, DescribeEffects), AAX_ERROR_NULL_OBJECT);
}

TEST(Registration, OnceTheHostShutTheModuleDownReportsAndLogLinesGoNowhere) {
  RecordingServices services;
  AAX::StartHostServices(&services);
  AAX::StopHostServices();
  RecordingCollection collection;
  // Once services are stopped, codes are still returned, but neither assertions nor traces reach
  // the stopped recorder.
  collection.host.failures["AddCreateProc"] = -20009;
  EXPECT_EQ(AAXRegisterPlugin(&collection, DescribeEffects), -20009);
  // AddCreateProc still fails, but AddProperty fails first, inside a component, so -20003 is the
  // code returned.
  collection.host.failures["AddProperty"] = -20003;
  EXPECT_EQ(AAXRegisterPlugin(&collection, DescribeEffects), -20003);
  EXPECT_TRUE(services.assertions.empty());
  EXPECT_TRUE(services.traces.empty());
}

}  // namespace
