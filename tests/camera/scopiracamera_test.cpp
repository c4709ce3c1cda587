// The Scopira driver over its emulated control: the model table and rate codes, exposure as a
// divisor, and the calls each operation makes on the control.
#include "camera/scopira/ScopiraCamera.h"
#include "camera/scopira/ScopiraModels.h"
#include "emulators/scopira/EmulatedScopira.h"
#include "platform/framework/RecordingPrompt.h"
#include "CameraTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using scopira::ControlCall;
using scopira::kNull;

namespace {

struct ScopiraFixture : ::testing::Test {
    // A camera of this model over the rig's type-1 head.
    void open(const QString& model, bool initialize = true)
    {
        // An empty or unknown model still builds the emulated control with the SDEMO codes, while
        // config.model keeps the name as given, so the camera itself sees the unknown model.
        scopira::ControlConfig config;
        config.model = model.toStdString();
        config.codes = scopira::ControlCodes(model.isEmpty() || !scopira::ModelRateTable(model) ? "SDEMO" : model);
        control = std::make_shared<scopira::EmulatedControl>(config, rig.bench->Head(1, 0));
        camera = std::make_unique<CScopiraCamera>(control);
        // Connect must succeed; Initialize is skipped when initialize is false so that failure
        // tests can call it themselves. ClearCalls drops the initialization's calls, so each test
        // sees only its own.
        ASSERT_EQ(camera->Connect(log.sink.sink()), 0);
        if (initialize) {
            ASSERT_EQ(camera->Initialize(0), 0);
            control->ClearCalls();
        }
    }
    TestRig rig{QStringLiteral("control")};
    MessageLog log;
    // Collects the prompts shown, which the initialization test reads back through texts() and
    // calls().
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped{rec};
    std::shared_ptr<scopira::EmulatedControl> control;
    // Declared after control, so it is destroyed first; the tests likewise reset camera before
    // control.
    std::unique_ptr<CScopiraCamera> camera;
};

std::vector<int> ratesOf(CCameraAbstract& camera)
{
    // count goes in as the capacity of 32 and comes back as the number filled, to which the vector
    // is cut.
    std::vector<int> rates(32);
    int count = 32, flag = 0;
    camera.GetRates(rates.data(), &count, &flag);
    rates.resize(size_t(count));
    return rates;
}

std::vector<std::pair<int, int>> sizesOf(CCameraAbstract& camera, int fps)
{
    // Fixed arrays of 32 hold the sizes of the given rate; count comes back as the number filled.
    int w[32], h[32], count = 32, flag = 0;
    camera.GetSizes(fps, w, h, &count, &flag);
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(w[i], h[i]);
    return out;
}

} // namespace

TEST(ScopiraModels, RateCodesBothWays)
{
    struct Case {
        int rate, f1, f2, f3, code;
    };
    // A rate and three flags give a code from 1 to 20, and each code maps back to its rate; 3000,
    // and 50 even with all flags set, have no code and give 0.
    const Case cases[] = {{60, 0, 0, 0, 1},      {60, 1, 0, 0, 13},     {125, 0, 0, 0, 2},   {125, 1, 0, 0, 14},
                          {250, 0, 0, 0, 3},     {250, 1, 0, 0, 15},    {500, 1, 0, 1, 16},  {500, 0, 0, 1, 17},
                          {500, 0, 0, 0, 4},     {1000, 0, 1, 1, 9},    {1000, 0, 0, 1, 18}, {1000, 0, 0, 0, 5},
                          {2000, 0, 1, 0, 10},   {2000, 0, 0, 1, 19},   {2000, 0, 0, 0, 6},  {4000, 0, 1, 0, 11},
                          {4000, 0, 0, 1, 20},   {4000, 0, 0, 0, 7},    {8000, 0, 1, 0, 12}, {8000, 0, 0, 1, 8},
                          {3000, 0, 0, 0, 0},    {50, 1, 1, 1, 0}};
    for (const Case& c : cases) {
        // The first flag is always 1 here; only the other three vary.
        RateRecord row{c.rate, 1, 1, {1, c.f1, c.f2, c.f3}};
        EXPECT_EQ(scopira::RateCodeOfRow(row), c.code) << c.rate << " " << c.f1 << c.f2 << c.f3;
        if (c.code) {
            EXPECT_EQ(scopira::RateOfCode(c.code), c.rate) << c.code;
        }
    }
    EXPECT_EQ(scopira::RateOfCode(0), 0);
    // Codes outside 1 to 20, here 0 and 21, give rate 0.
    EXPECT_EQ(scopira::RateOfCode(21), 0);
}

TEST(ScopiraModels, EveryRowHasACodeOfItsRateAndNoCodeTwoSizes)
{
    // The table holds 35 models, from SR250M to 8000M.
    ASSERT_EQ(scopira::ModelNames().size(), 35u);
    EXPECT_EQ(scopira::ModelNames().front(), QStringLiteral("SR250M"));
    EXPECT_EQ(scopira::ModelNames().back(), QStringLiteral("8000M"));
    for (const QString& model : scopira::ModelNames()) {
        std::map<int, std::pair<int, int>> sizes;
        // Within each model, every code's rate must agree with RateOfCode, and no code may appear
        // twice with two sizes.
        for (const scopira::RateCodeSize& c : scopira::ControlCodes(model)) {
            EXPECT_EQ(scopira::RateOfCode(c.code), c.rate) << model.toStdString();
            const auto [it, added] = sizes.emplace(c.code, std::make_pair(c.width, c.height));
            EXPECT_TRUE(added) << model.toStdString() << " code " << c.code << " twice";
        }
    }
    // Lookup is case-sensitive, and HR1000 is unknown although HR1000C exists.
    EXPECT_FALSE(scopira::ModelRateTable(QStringLiteral("sdemo"))) << "names match with their case";
    EXPECT_FALSE(scopira::ModelRateTable(QStringLiteral("HR1000")));
}

TEST_F(ScopiraFixture, ModelsListTheirRatesAndSizes)
{
    struct Case {
        const char* model;
        std::vector<int> rates;
        int fps;
        std::vector<std::pair<int, int>> sizes;
    };
    const Case cases[] = {
        {"250", {60, 125, 250}, 250, {{480, 420}, {240, 210}}},
        {"HR1000C", {60, 125, 250, 500, 1000}, 1000, {{240, 210}}},
        {"4000SC", {60, 125, 250, 500, 1000, 2000, 4000}, 2000, {{240, 92}, {160, 140}}},
        {"8000M", {60, 125, 250, 500, 1000, 2000, 4000, 8000}, 4000, {{216, 48}, {160, 68}, {100, 98}}},
        {"SDEMO", {60, 125, 250, 500, 1000, 2000, 4000, 8000}, 8000, {{60, 68}, {160, 30}}},
        {"8000M", {60, 125, 250, 500, 1000, 2000, 4000, 8000}, 500, {{320, 280}, {240, 210}, {480, 184}}},
    };
    for (const Case& c : cases) {
        camera.reset();
        control.reset();
        // Each model gets a new camera and control, after both are reset above in that order.
        open(QString::fromLatin1(c.model));
        EXPECT_EQ(ratesOf(*camera), c.rates) << c.model;
        EXPECT_EQ(sizesOf(*camera, c.fps), c.sizes) << c.model;
    }
}

TEST_F(ScopiraFixture, ColourIsAModelWithTheLetterC)
{
    const std::pair<const char*, int> cases[] = {{"HR1000C", 1}, {"SCDEMO", 1}, {"8000M", 0}, {"SDEMO", 0}};
    for (const auto& [model, colour] : cases) {
        camera.reset();
        control.reset();
        open(QString::fromLatin1(model));
        int c = -1;
        EXPECT_EQ(camera->IsColor(&c), 0);
        EXPECT_EQ(c, colour) << model;
        QString name;
        EXPECT_EQ(camera->GetModelName(name), 0);
        // The model name is the model prefixed with "Scopira ".
        EXPECT_EQ(name, QStringLiteral("Scopira %1").arg(QLatin1String(model)));
    }
}

TEST_F(ScopiraFixture, AnUnknownModelOrAnUnopenedControlFailsInitialization)
{
    for (const char* model : {"HR1000", ""}) {
        camera.reset();
        control.reset();
        // Both HR1000 and "" get the SDEMO codes from open(), yet Initialize still answers 2 for
        // them.
        open(QString::fromLatin1(model), false);
        EXPECT_EQ(camera->Initialize(0), 2) << model;
    }
    // A head fault fails initialization even for a known model; the failure shows the same prompt
    // three times, each with the caption "Tavro".
    rig.bench->Head(1, 0)->SetFaults([] {
        emu::HeadFaults f;
        f.initializeFails = true;
        return f;
    }());
    camera.reset();
    control.reset();
    open(QStringLiteral("SDEMO"), false);
    EXPECT_EQ(camera->Initialize(0), 2);
    EXPECT_EQ(rec.texts(), QStringList(3, QStringLiteral("Unable to initialize the camera")));
    for (const auto& call : rec.calls())
        EXPECT_EQ(call.caption, QStringLiteral("Tavro"));
}

TEST_F(ScopiraFixture, ExposureIsADivisorOfTheFrameTime)
{
    struct Case {
        int fps, ns, k, result;
    };
    // The divisor is 1e9 / (fps × ns) rounded: 250 fps and 3 ms give 1.33, so 1; 60 fps and 1 ms
    // give 16.67, so 17. At 8000 fps, 10417 ns would give 12, which is held to 10 with result 2,
    // while 12500 ns gives exactly 10.
    const Case cases[] = {
        {250, 3000000, 1, 0},    // 1.33 rounds down
        {60, 1000000, 17, 0},    // 16.67 rounds up
        {8000, 10417, 10, 2},    // 12 is more than the rate allows
        {8000, 12500, 10, 0},
        {60, 100000000, 1, 2},   // longer than a frame: 0 becomes 1
    };
    for (const Case& c : cases) {
        ASSERT_EQ(CScopiraCamera::ShutterDivisor(c.ns, c.fps), c.k) << c.fps << " " << c.ns;
        camera.reset();
        control.reset();
        open(QStringLiteral("SDEMO"));
        ASSERT_EQ(camera->SetRecordRate(c.fps), 0);
        control->ClearCalls();
        EXPECT_EQ(camera->SetShutter(c.ns), c.result) << c.fps << " " << c.ns;
        // Every case, even one answering 2, reads the rate (id 14) and then sends the divisor (id
        // 27).
        EXPECT_EQ(control->Calls(), (std::vector<ControlCall>{{14, {}}, {27, {c.k}}}));
        int ns = 0;
        ASSERT_EQ(camera->GetShutter(&ns), 0);
        // The shutter reads back as 1e9 / (fps × k) truncated, so 250 fps with k 1 gives 4000000.
        EXPECT_EQ(ns, int(1e9 / (double(c.fps) * c.k)));
    }
    // Nothing divides by zero: no exposure, or a divisor the control cannot give.
    control->ClearCalls();
    // Zero or negative exposures answer 2 before any call reaches the control.
    EXPECT_EQ(camera->SetShutter(0), 2);
    EXPECT_EQ(camera->SetShutter(-5), 2);
    EXPECT_TRUE(control->Calls().empty());
    EXPECT_EQ(CScopiraCamera::ShutterDivisor(1000, 0), 0);
    // With id 26 refused, GetShutter answers 2 and leaves its output at 7.
    control->SetRefusedId(26);
    int ns = 7;
    EXPECT_EQ(camera->GetShutter(&ns), 2);
    EXPECT_EQ(ns, 7);
}

TEST_F(ScopiraFixture, EachOperationMakesItsCalls)
{
    open(QStringLiteral("SDEMO"));
    struct Case {
        const char* what;
        std::function<int(CScopiraCamera&)> op;
        int result;
        std::vector<ControlCall> calls;
    };
    int a = 0, b = 0, c = 0;
    // Setting a rate first reads the image size (25) and then sends the code of that rate and
    // size, 2 for 125 fps. A rate with no code fails after the read. Setting a size reads the rate
    // (14) and sends the code of that row, here 14. A trigger given in frames answers 4 without
    // any call. In SetMode, a second word of 0 sends the last two as kNull, while 1, 2, 3 go as
    // given. GetSettings makes the same call, 16, as GetMaxFrameCount.
    const Case cases[] = {
        {"rate with the size kept", [](auto& k) { return k.SetRecordRate(125); }, 0, {{25, {}}, {15, {2}}}},
        {"rate of no code", [](auto& k) { return k.SetRecordRate(3000); }, 2, {{25, {}}}},
        {"size of the rate", [](auto& k) { return k.SetImageSize(240, 210); }, 0, {{14, {}}, {15, {14}}}},
        {"size of no row", [](auto& k) { return k.SetImageSize(241, 210); }, 2, {{14, {}}}},
        {"trigger by percent", [](auto& k) { return k.SetTriggerPosition(kEdgeRising, 30, -1); }, 0, {{29, {30, 1}}}},
        {"trigger by frames", [](auto& k) { return k.SetTriggerPosition(kEdgeRising, -1, 50); }, 4, {}},
        {"trigger read back", [&](auto& k) { return k.GetTriggerPosition(&a, &b, &c); }, 0, {{28, {}}}},
        {"idle is 0", [](auto& k) { return k.SetMode(kModeIdle, 0, 0, 0); }, 0, {{37, {0, 0, kNull, kNull}}}},
        {"the last word with the second", [](auto& k) { return k.SetMode(kModeIdle, 1, 2, 3); }, 0, {{37, {0, 1, 2, 3}}}},
        {"mode", [&](auto& k) { return k.GetMode(&a); }, 0, {{5, {}}}},
        {"slave", [](auto& k) { return k.SetSlaveMode(true); }, 0, {{42, {1}}}},
        {"record length", [&](auto& k) { return k.GetMaxFrameCount(&a); }, 0, {{16, {}}}},
        {"frames recorded", [&](auto& k) { return k.GetFrameCount(&a); }, 0, {{31, {}}}},
        {"reserved 41", [](auto& k) { return k.Reserved41(9); }, 0, {{7, {9}}}},
        {"reserved 42", [&](auto& k) { return k.Reserved42(&a); }, 0, {{6, {}}}},
        {"reserved 45", [](auto& k) { return k.Reserved45(); }, 0, {{4, {}}}},
        {"reserved 47", [](auto& k) { return k.Reserved47(); }, 0, {{13, {}}}},
        {"reserved 48", [](auto& k) { return k.Reserved48(); }, 0, {{33, {}}}},
        {"reserved 49", [](auto& k) { return k.Reserved49(); }, 0, {{36, {}}}},
        {"settings", [](auto& k) {
             int record[kSettingsWords];
             return k.GetSettings(1, record);
         }, 0, {{16, {}}}},
        {"setup flag", [&](auto& k) { return k.GetSetupFlag(&a); }, 4, {}},
        {"information", [](auto& k) {
             int info[kCameraInfoWords];
             return k.GetCameraInfo(info);
         }, 0, {{19, {100}}}},
    };
    for (const Case& x : cases) {
        control->ClearCalls();
        EXPECT_EQ(x.op(*camera), x.result) << x.what;
        EXPECT_EQ(control->Calls(), x.calls) << x.what;
    }
    // The second output of GetTriggerPosition comes back as -1.
    EXPECT_EQ(b, -1) << "the trigger is read back as frames";
}

TEST_F(ScopiraFixture, ARateOfAnotherSizeLeavesFramesOfThatSize)
{
    open(QStringLiteral("SDEMO"));
    // At 60 fps, SDEMO gives 480 x 420.
    ASSERT_EQ(camera->SetRecordRate(60), 0);  // 480 x 420
    ASSERT_EQ(camera->SetRecordRate(1000), 0);  // no 480 x 420 at 1000: the first row, 240 x 210
    int w = 0, h = 0;
    ASSERT_EQ(camera->GetImageSize(&w, &h), 0);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(240, 210));
    ASSERT_EQ(camera->SetMode(kModeRecord, 0, 0, 0), 0);
    // 2000 frames are run at 1000 fps before the trigger pulse; then a full record length of
    // frames follows, so the recording-done message can arrive.
    rig.manual.advanceFrames(2000, 1000);
    rig.bench->triggerLine()->Pulse();
    int length = 0;
    camera->GetMaxFrameCount(&length);
    rig.manual.advanceFrames(length, 1000);
    ASSERT_TRUE(log.waitFor(cammsg::WM_CAMERA_RECORDING_DONE));
    int size = 0;
    // A null buffer only returns the frame's size, 240 × 210 bytes.
    ASSERT_EQ(camera->GetFrame(0, &size, nullptr), 0);
    EXPECT_EQ(size, 240 * 210);
    std::vector<uint8_t> body(size_t(size) + 16);
    int capacity = int(body.size());
    // A buffer 16 bytes too large still gets the frame, with capacity cut to the frame's size.
    EXPECT_EQ(camera->GetFrame(0, &capacity, body.data()), 0);
    EXPECT_EQ(capacity, size);
}

TEST_F(ScopiraFixture, FailedCallsAnswerFailure)
{
    open(QStringLiteral("SDEMO"));
    const std::pair<int, std::function<int(CScopiraCamera&)>> cases[] = {
        {5, [](auto& k) { int m; return k.GetMode(&m); }},
        {14, [](auto& k) { int f; return k.GetRecordRate(&f); }},
        {15, [](auto& k) { return k.SetRecordRate(60); }},
        {25, [](auto& k) { int w, h; return k.GetImageSize(&w, &h); }},
        {29, [](auto& k) { return k.SetTriggerPosition(kEdgeFalling, 10, -1); }},
        {37, [](auto& k) { return k.SetMode(kModeLive, 0, 0, 0); }},
        {7, [](auto& k) { return k.Reserved41(1); }},
        {19, [](auto& k) { QString t; return k.GetModelName(t); }},
    };
    for (const auto& [id, op] : cases) {
        // Each case refuses one call id, and the operation that makes that call must answer 2.
        control->SetRefusedId(id);
        EXPECT_EQ(op(*camera), 2) << id;
    }
}
