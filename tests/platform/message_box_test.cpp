// A message box that cannot be shown answers as if the player pressed Escape:
// a question nobody saw must not be taken as its default answer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/window.h"

namespace {

class scoped_env_t {
public:
    scoped_env_t(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~scoped_env_t() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(MessageBox, ABoxThatCannotBeShownAnswersAsEscape) {
    // No headless driver named and no display to show the box on.
    const scoped_env_t driver("SDL_VIDEODRIVER", nullptr);
    const scoped_env_t display("DISPLAY", ":65000");
    const scoped_env_t wayland("WAYLAND_DISPLAY", nullptr);
    if (platform::window::headless())
        GTEST_SKIP() << "video is up on a headless driver an earlier test of this program chose";
    const struct {
        std::uint32_t flags;
        int answer;
    } cases[] = {
        {MB_YESNO | MB_ICONINFORMATION, IDNO},
        {MB_OKCANCEL, IDCANCEL},
        {MB_YESNOCANCEL, IDCANCEL},
        {MB_OK, IDOK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::window::message_box(nullptr, u"Connect?", u"Question", c.flags),
                  c.answer)
            << c.flags;
}

TEST(MessageBox, AHeadlessBoxTakesTheScriptedAnswerThenTheDefault) {
    const scoped_env_t driver("SDL_VIDEODRIVER", "offscreen");
    platform::window::script_message_box_answers({IDNO});
    EXPECT_EQ(platform::window::message_box(nullptr, u"a", u"b", MB_YESNO), IDNO);
    EXPECT_EQ(platform::window::message_box(nullptr, u"a", u"b", MB_YESNO), IDYES);
    EXPECT_EQ(platform::window::message_box(nullptr, u"a", u"b", MB_YESNO | MB_DEFBUTTON2), IDNO);
}

}  // namespace
