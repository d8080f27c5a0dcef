// The device owner on the recording back end: creation order, device checks,
// device creation with its report, and the device callbacks.

#include "device/gfx/d3d_application.h"
#include "device/device_owner.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/gfx.h"
#include "device/owner_fixture.h"

namespace {

using device_testing::OwnerParameters;
using device_testing::OwnerTest;
using Lines = std::vector<std::u16string>;

// --- Creating the Direct3D object --------------------------------------------

struct CreationCase {
    // Printed by PrintTo and used as the suffix of the test name, so it has to be unique in the
    // table and limited to letters, digits and underscores, as GoogleTest requires.
    const char* name;
    bool offers_9on12;
    bool prefer_9on12;
    // The two fail flags arm a forced error on one entry point each. The call is still recorded,
    // so a failing entry point appears in calls as well.
    bool fail_9ex;
    bool fail_9on12;
    bool created;
    std::vector<std::string> calls;  // in order, failed ones included
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CreationCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const CreationCase& c, std::ostream* os) {
    *os << c.name;
}

// OwnerTest already brings in the GoogleTest base class, so only the parameter interface is added.
// TestWithParam would bring in that base a second time.
class CreateDirect3D : public OwnerTest, public ::testing::WithParamInterface<CreationCase> {};

// The adapter and the forced failures are set up before D3D_CreateDirect3D runs, because the entry
// points are tried inside that one call.
TEST_P(CreateDirect3D, TriesTheEntryPointsInTheChosenOrder) {
    const CreationCase& c = GetParam();
    recorder_.adapter().offers_9on12 = c.offers_9on12;
    if (c.fail_9ex)
        recorder_.FailCall("Direct3DCreate9Ex", D3DERR_NOTAVAILABLE);
    if (c.fail_9on12)
        recorder_.FailCall("Direct3DCreate9On12Ex", E_FAIL);

    EXPECT_EQ(D3D_CreateDirect3D(c.prefer_9on12), c.created);
    EXPECT_EQ(CallNames(), c.calls);
    if (c.created) {
        // Stops the test here on a null owner, since the next two checks dereference it.
        ASSERT_NE(g_D3DApplication, nullptr);
        EXPECT_NE(g_D3DApplication->d3d, nullptr);
        // Creation yields only the Direct3D object; the device stays null until SetDevice
        // succeeds.
        EXPECT_EQ(g_D3DApplication->device, nullptr);
    } else {
        EXPECT_EQ(g_D3DApplication, nullptr);
    }
}

// Columns follow the struct: offers, prefers, fail 9Ex, fail 9On12, created, calls. In
// LayerWhenOrdinaryFails the layer is offered but not preferred, so 9Ex goes first, fails, and
// 9On12 then succeeds: two calls and created is true. In the NoLayer rows 9On12 is not called at
// all, even when it is preferred or when 9Ex has failed.
const CreationCase kCreationCases[] = {
    {"NoLayerOrdinary", false, false, false, false, true, {"Direct3DCreate9Ex"}},
    {"NoLayerPreferenceIgnored", false, true, false, false, true, {"Direct3DCreate9Ex"}},
    {"NoLayerFailure", false, true, true, false, false, {"Direct3DCreate9Ex"}},
    {"OrdinaryFirst", true, false, false, false, true, {"Direct3DCreate9Ex"}},
    {"LayerWhenOrdinaryFails",
     true,
     false,
     true,
     false,
     true,
     {"Direct3DCreate9Ex", "Direct3DCreate9On12Ex"}},
    {"LayerFirst", true, true, false, false, true, {"Direct3DCreate9On12Ex"}},
    {"OrdinaryWhenLayerFails",
     true,
     true,
     false,
     true,
     true,
     {"Direct3DCreate9On12Ex", "Direct3DCreate9Ex"}},
    {"BothFail", true, true, true, true, false, {"Direct3DCreate9On12Ex", "Direct3DCreate9Ex"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, CreateDirect3D, ::testing::ValuesIn(kCreationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Preferring the layer is not enough on its own: the adapter must offer it too, or the call would
// go to Direct3DCreate9Ex.
TEST_F(OwnerTest, NineOnTwelveCreationAsksForTheLayerWithSdkVersion32) {
    recorder_.adapter().offers_9on12 = true;
    ASSERT_TRUE(D3D_CreateDirect3D(true));
    const auto calls = recorder_.Calls("Direct3DCreate9On12Ex");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Text(), "Direct3DCreate9On12Ex(32, 1)");
}

// The first owner has a device, so a null device afterwards proves that a fresh owner took its
// place and that the old device was not carried over.
TEST_F(OwnerTest, CreatingAgainReplacesTheOwner) {
    MakeOwnerWithDevice();
    ASSERT_TRUE(D3D_CreateDirect3D(false));
    ASSERT_NE(g_D3DApplication, nullptr);
    EXPECT_EQ(g_D3DApplication->device, nullptr);
}

// --- Checking a device ---------------------------------------------------------

TEST_F(OwnerTest, CheckDeviceSetsBothFlagsWhenFullScreenAndWindowWork) {
    ASSERT_TRUE(D3D_CreateDirect3D(false));
    EXPECT_EQ(g_D3DApplication->CheckDevice(0, D3DDEVTYPE_HAL), D3D_OK);
    // 3 is both bits together, 1 for full screen and 2 for windowed. The next test clears the
    // first condition and is left with 2.
    EXPECT_EQ(g_D3DApplication->check_flags, 3u);
    EXPECT_EQ(g_D3DApplication->caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(g_D3DApplication->device_type, D3DDEVTYPE_HAL);
    // The arguments are adapter 0, type 1 (HAL), display and back buffer format 22 (X8R8G8B8), and
    // the windowed flag. Full screen is asked first with 0, then windowed with 1.
    EXPECT_EQ(recorder_.Calls("CheckDeviceType")[0].Text(), "CheckDeviceType(0, 1, 22, 22, 0)");
    EXPECT_EQ(recorder_.Calls("CheckDeviceType")[1].Text(), "CheckDeviceType(0, 1, 22, 22, 1)");
}

TEST_F(OwnerTest, FullScreenFailureOnlyLeavesItsFlagClear) {
    recorder_.adapter().fullscreen_x8r8g8b8 = false;
    ASSERT_TRUE(D3D_CreateDirect3D(false));
    EXPECT_EQ(g_D3DApplication->CheckDevice(0, D3DDEVTYPE_HAL), D3D_OK);
    EXPECT_EQ(g_D3DApplication->check_flags, 2u);
    // A refused full-screen mode counts as a normal answer: the check still returns D3D_OK and
    // logs nothing.
    EXPECT_EQ(LogLines(), Lines{});
}

// The first check succeeds and fills in caps and flags, so the second, forced to fail, shows which
// of them a failure resets.
TEST_F(OwnerTest, FailedCheckIsLoggedAndLeavesTheCapabilitiesUnchecked) {
    ASSERT_TRUE(D3D_CreateDirect3D(false));
    ASSERT_EQ(g_D3DApplication->CheckDevice(0, D3DDEVTYPE_HAL), D3D_OK);
    recorder_.FailCall("GetDeviceCaps", D3DERR_INVALIDCALL);
    EXPECT_EQ(g_D3DApplication->CheckDevice(0, D3DDEVTYPE_HAL), D3DERR_INVALIDCALL);
    // HAL is 1, so 0 matches no real device type and marks the capabilities as not valid. The
    // device type from the earlier check must not survive here.
    EXPECT_EQ(g_D3DApplication->caps.DeviceType, 0u);
    EXPECT_EQ(g_D3DApplication->check_flags, 3u);  // never cleared
    EXPECT_EQ(LogLines(), Lines{u": D3DERR_INVALIDCALL"});
}

TEST_F(OwnerTest, UnavailableDeviceTypeFailsTheCheck) {
    ASSERT_TRUE(D3D_CreateDirect3D(false));
    EXPECT_EQ(g_D3DApplication->CheckDevice(0, D3DDEVTYPE_REF), D3DERR_NOTAVAILABLE);
    // No check has succeeded on this owner yet, so the flags still have their starting value.
    EXPECT_EQ(g_D3DApplication->check_flags, 0u);
    EXPECT_EQ(LogLines(), Lines{u": D3DERR_NOTAVAILABLE"});
}

// --- Creating the device ---------------------------------------------------------

TEST_F(OwnerTest, SetDeviceWritesTheDeviceReport) {
    // SetDevice is static and works on g_D3DApplication, so the owner has to exist first.
    ASSERT_TRUE(D3D_CreateDirect3D(false));
    const D3DPRESENT_PARAMETERS p = OwnerParameters();
    ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
    EXPECT_EQ(LogLines(), (Lines{
                              u"Display Driver Name: Recording Adapter",
                              u"Driver File Name: recording.drv",
                              u"Driver Version: 1.02.03.0004",
                              u"Device Type: HAL",
                              u"Behavior: Hardware vp",
                              u"Pixel Shader: 3.0",
                              u"Vertex Shader: 3.0",
                              u"Backend: Recording",
                              u"Desktop: 1280x720x32(60Hz)",
                              u"",
                              u"Changed windowed mode: 1280x720x32:60Hz",
                              u"Back Buffer:  1280x720(X8R8G8B8)",
                              u"Depth Buffer: 1280x720(D24S8)",
                          }));
    ASSERT_NE(g_D3DApplication->device, nullptr);
    EXPECT_EQ(g_D3DApplication->adapter_identifier.DriverVersion,
              recorder_.adapter().identifier.DriverVersion);
}

TEST_F(OwnerTest, SetDeviceAsksForHardwareProcessingWhenTheCapabilitiesAllow) {
    ASSERT_TRUE(D3D_CreateDirect3D(false));
    const D3DPRESENT_PARAMETERS p = OwnerParameters();
    ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
    ASSERT_EQ(recorder_.Calls("CreateDeviceEx").size(), 1u);
    // 0x46 is hardware vertex processing (0x40), multithreaded (0x4) and FPU preserve (0x2).
    EXPECT_EQ(recorder_.Calls("CreateDeviceEx")[0].Text(), "CreateDeviceEx(0, 1, 70)");  // 0x46
}

struct SoftwareCase {
    const char* name;
    std::uint32_t dev_caps;
    std::uint32_t vertex_shader;
};

void PrintTo(const SoftwareCase& c, std::ostream* os) {
    *os << c.name;
}

class SoftwareProcessing : public OwnerTest, public ::testing::WithParamInterface<SoftwareCase> {};

// Lowers the recorded capabilities before the owner is created, then checks the choice twice: in
// the creation flags and in the report line.
TEST_P(SoftwareProcessing, IsChosenAndLabelledSoftwareVp) {
    recorder_.adapter().caps.DevCaps = GetParam().dev_caps;
    recorder_.adapter().caps.VertexShaderVersion = GetParam().vertex_shader;
    ASSERT_TRUE(D3D_CreateDirect3D(false));
    const D3DPRESENT_PARAMETERS p = OwnerParameters();
    ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
    // Only the processing bit differs from the hardware case: 0x20 for software replaces 0x40,
    // while 0x4 and 0x2 stay.
    EXPECT_EQ(recorder_.Calls("CreateDeviceEx")[0].Text(), "CreateDeviceEx(0, 1, 38)");  // 0x26
    const Lines lines = LogLines();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[4], u"Behavior: Software vp");
}

// Hardware processing needs both the transform flag and a vertex shader version above 1.1. The
// first row lacks the flag, while the other two have it and fall short on the version.
const SoftwareCase kSoftwareCases[] = {
    {"NoHardwareTransform", 0, D3DVS_VERSION(3, 0)},
    {"VertexShader11", D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DVS_VERSION(1, 1)},
    {"NoVertexShader", D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, SoftwareProcessing, ::testing::ValuesIn(kSoftwareCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The WHQL line is inserted after the driver version and moves later lines down by one, so the
// backend is at 8 instead of 7. A refresh rate of 0 drops the "(60Hz)" part of the desktop line.
TEST_F(OwnerTest, ReportVariants) {
    recorder_.adapter().identifier.WHQLLevel = 1;
    recorder_.adapter().display_mode.RefreshRate = 0;
    recorder_.adapter().backend = "OpenGL 3.3 core, Mesa llvmpipe";
    ASSERT_TRUE(D3D_CreateDirect3D(false));
    const D3DPRESENT_PARAMETERS p = OwnerParameters();
    ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
    const Lines lines = LogLines();
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[3], u"WHQL Certified.");
    EXPECT_EQ(lines[8], u"Backend: OpenGL 3.3 core, Mesa llvmpipe");
    EXPECT_EQ(lines[9], u"Desktop: 1280x720x32");
}

TEST_F(OwnerTest, FullScreenDeviceGetsTheBackBufferModeAndItsReportLine) {
    ASSERT_TRUE(D3D_CreateDirect3D(false));
    // Passing false asks for full-screen parameters. Only then does CreateDeviceEx take a display
    // mode, which is why the windowed tests expect three recorded numbers and this one seven.
    const D3DPRESENT_PARAMETERS p = OwnerParameters(false);
    ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
    // Adapter, type, flags, then width, height, refresh rate, format.
    EXPECT_EQ(recorder_.Calls("CreateDeviceEx")[0].Text(),
              "CreateDeviceEx(0, 1, 70, 1280, 720, 60, 22)");
    const Lines lines = LogLines();
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[10], u"Changed fullscreen mode: 1280x720x32:60Hz");
}

// The viewport is kept in two places, the owner's copy and the device's own state, and both have
// to cover the 1280x720 back buffer.
TEST_F(OwnerTest, SetDeviceSetsTheWholeBackBufferAsViewport) {
    MakeOwnerWithDevice();
    const D3DVIEWPORT9& vp = g_D3DApplication->viewport;
    EXPECT_EQ(vp.X, 0u);
    EXPECT_EQ(vp.Width, 1280u);
    EXPECT_EQ(vp.Height, 720u);
    EXPECT_EQ(vp.MaxZ, 1.0f);
    D3DVIEWPORT9 device_vp{};
    ASSERT_EQ(g_D3DApplication->device->GetViewport(&device_vp), D3D_OK);
    EXPECT_EQ(device_vp.Width, 1280u);
}

TEST_F(OwnerTest, SetDeviceUsesTheAdapterOfTheSettings) {
    // Must precede SetDevice, which takes the adapter index from this setting and not from its
    // arguments.
    D3DApp::SetAdapterNumber(3);  // the recorder has one adapter
    ASSERT_TRUE(D3D_CreateDirect3D(false));
    const D3DPRESENT_PARAMETERS p = OwnerParameters();
    EXPECT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3DERR_INVALIDCALL);
    // Two lines because the failure is logged at two levels: first by the device check, then by
    // SetDevice, which passes the same code on.
    EXPECT_EQ(LogLines(),
              (Lines{u": D3DERR_INVALIDCALL", u"D3DApp::SetDevice: D3DERR_INVALIDCALL"}));
}

TEST_F(OwnerTest, FailedCreationIsLoggedAndLeavesNoDevice) {
    ASSERT_TRUE(D3D_CreateDirect3D(false));
    recorder_.FailCall("CreateDeviceEx", D3DERR_NOTAVAILABLE);
    const D3DPRESENT_PARAMETERS p = OwnerParameters();
    EXPECT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(g_D3DApplication->device, nullptr);
    // The report is written only after the device has been created, so the error is the only line.
    EXPECT_EQ(LogLines(), Lines{u"D3DApp::SetDevice: D3DERR_NOTAVAILABLE"});
}

// The identifier is read after CreateDeviceEx, so an error from SetDevice does not mean that there
// is no device. Callers have to look at the device pointer to know.
TEST_F(OwnerTest, FailedIdentifierEndsTheCallAfterTheDeviceExists) {
    ASSERT_TRUE(D3D_CreateDirect3D(false));
    recorder_.FailCall("GetAdapterIdentifier", D3DERR_INVALIDCALL);
    const D3DPRESENT_PARAMETERS p = OwnerParameters();
    EXPECT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3DERR_INVALIDCALL);
    EXPECT_NE(g_D3DApplication->device, nullptr);
    EXPECT_EQ(LogLines(), Lines{u"D3DApp::SetDevice: D3DERR_INVALIDCALL"});
}

// With no owner the static call returns E_FAIL instead of using the null pointer.
TEST_F(OwnerTest, SetDeviceWithoutOwnerFails) {
    const D3DPRESENT_PARAMETERS p = OwnerParameters();
    EXPECT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), E_FAIL);
}

TEST_F(OwnerTest, SecondSetDeviceReleasesTheFirstDevice) {
    MakeOwnerWithDevice();
    gfx::Device* first = g_D3DApplication->device;
    // The extra reference keeps the first device alive through the replacement. Otherwise its
    // memory could be reused for the second one, and comparing the pointers would prove nothing.
    first->AddRef();
    ASSERT_EQ(D3DApp::SetDevice(nullptr, D3DDEVTYPE_HAL), D3D_OK);
    EXPECT_NE(g_D3DApplication->device, first);
    EXPECT_EQ(first->Release(), 0u);  // the owner's reference was dropped
}

// --- Device callbacks --------------------------------------------------------------

std::vector<std::string> callback_log;

// Encodes phase, ok and data in one string, so phase 1 with ok 1 and data "x" gives "A11x". The
// data is read as a C string and must not be null.
void RecordA(int phase, int ok, void* data) {
    callback_log.push_back("A" + std::to_string(phase) + std::to_string(ok) +
                           static_cast<const char*>(data));
}
void RecordB(int phase, int ok, void*) {
    callback_log.push_back("B" + std::to_string(phase) + std::to_string(ok));
}

// The callback list outlives a single test, so each test here has to remove what it added, or its
// callbacks would run in the next one.
TEST(DeviceCallbacks, RegisteredTwiceRunsTwicePerPhaseInOrder) {
    callback_log.clear();
    char x[] = "x";
    D3D_AddDeviceCallback(RecordA, x);
    D3D_AddDeviceCallback(RecordB, nullptr);
    D3D_AddDeviceCallback(RecordA, x);
    D3D_RunDeviceCallbacks(0, 0);
    D3D_RunDeviceCallbacks(1, 1);
    EXPECT_EQ(callback_log,
              (std::vector<std::string>{"A00x", "B00", "A00x", "A11x", "B11", "A11x"}));

    callback_log.clear();
    // One call removes one registration, the earliest match. From A, B, A this leaves B, A, so the
    // next run records B before A.
    EXPECT_EQ(D3D_RemoveDeviceCallback(RecordA, x), 1);
    D3D_RunDeviceCallbacks(1, 0);
    EXPECT_EQ(callback_log, (std::vector<std::string>{"B10", "A10x"}));

    EXPECT_EQ(D3D_RemoveDeviceCallback(RecordA, nullptr), 0);  // data must match too
    EXPECT_EQ(D3D_RemoveDeviceCallback(RecordA, x), 1);
    EXPECT_EQ(D3D_RemoveDeviceCallback(RecordA, x), 0);
    EXPECT_EQ(D3D_RemoveDeviceCallback(RecordB, nullptr), 1);
}

void RemoveSelf(int, int, void* data);
// Passes its own data on, because removal matches the function and the data together.
void RemoveSelf(int, int, void* data) {
    callback_log.push_back("self");
    D3D_RemoveDeviceCallback(RemoveSelf, data);
}

// The run has to cope with its list shrinking under it. Stepping on by index after the removal
// would skip RecordB, and "B00" would be absent from the log.
TEST(DeviceCallbacks, CallbackMayRemoveItselfDuringTheRun) {
    callback_log.clear();
    D3D_AddDeviceCallback(RemoveSelf, nullptr);
    D3D_AddDeviceCallback(RecordB, nullptr);
    D3D_RunDeviceCallbacks(0, 0);
    D3D_RunDeviceCallbacks(1, 1);
    EXPECT_EQ(callback_log, (std::vector<std::string>{"self", "B00", "B11"}));
    EXPECT_EQ(D3D_RemoveDeviceCallback(RecordB, nullptr), 1);
}

}  // namespace
