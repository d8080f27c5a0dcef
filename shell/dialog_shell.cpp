/*
 * Runs dialogs in sessions: Begin makes the dialog system, and a back end if none was given, when
 * the first dialog opens; later dialogs share them, and EndIfIdle drops them once no window is
 * open and no modal loop is running. RunModal takes one template through that whole path. The
 * driver and the trace are kept here so that each new session gets them. The refresh timers share
 * one time limit, and the explanation tables are built once per page and outlast the sessions.
 */
#include "shell/dialog_shell.h"

#include "base/text/localized_text.h"
#include "shell/dialog_templates.h"
#include "shell/font_chooser.h"
#include "shell/message_page.h"
#include "shell/other_page.h"
#include "shell/sound_pages.h"
#include "shell/system_page.h"

namespace shell {

namespace {

// The modal refresh timers' id on each window.
constexpr std::uintptr_t kRefreshTimerId = 0x5246;
constexpr std::uint32_t kRefreshIntervalMs = 100;

}  // namespace

DialogShell::DialogShell(DialogShellConfig config) : config_(std::move(config)) {
    AddShellTemplates(templates_);
    // The pages built so far take their slots.
    templates_.add(SystemPageTemplate());
    // The sound pages' slots are the installation's (SoundPages).
    templates_.add(VolumePageTemplate());
    templates_.add(VoicePageTemplate());
    templates_.add(CharacterVolumeTemplate());
    // The message and other settings pages' slots are the installation's.
    templates_.add(MessagePageTemplate());
    templates_.add(OtherPageTemplate());
    templates_.add(FontChooserTemplate());
    // The maker keeps this, which stays valid because the shell can be neither copied nor moved.
    pages_[4] = {135, [this] { return MakeSystemPage(*this, ProgramSystemSources()); }};
}

// The system uses the back end and must go first. Resetting it here also means that driver_, the
// timers and their lock, which are declared after system_ and would be destroyed before it, still
// exist while it closes.
DialogShell::~DialogShell() {
    system_.reset();
    owned_backend_.reset();
}

// The config's settings pointer is null by default and must have been set before this is called.
const ShellSettings& DialogShell::settings() const {
    return *config_.settings;
}

double DialogShell::Now() const {
    return config_.clock ? config_.clock() : 0.0;
}

platform::dialog::dialog_system* DialogShell::Begin(
    const platform::dialog::dialog_template& first) {
    // With a session open, `first` has no effect; it only tells make_backend what a new session
    // starts with.
    if (system_)
        return system_.get();
    platform::dialog::backend* backend = config_.backend;
    if (!backend) {
        if (config_.make_backend)
            owned_backend_ = config_.make_backend(first);
        backend = owned_backend_.get();
    }
    if (!backend)
        return nullptr;
    platform::dialog::dialog_options options;
    options.clock = config_.clock;
    options.template_font = config_.template_font;
    options.dpi_scale = config_.dpi_scale;
    system_ = std::make_unique<platform::dialog::dialog_system>(*backend, std::move(options));
    system_->set_driver(driver_);
    system_->set_trace(trace_);
    return system_.get();
}

void DialogShell::EndIfIdle() {
    if (!system_ || !system_->top_levels().empty() || !system_->modal_stack().empty())
        return;
    system_.reset();
    owned_backend_.reset();
}

std::intptr_t DialogShell::RunModal(std::int32_t number, void* owner,
                                    platform::dialog::procedure_fn procedure, std::intptr_t param) {
    const platform::dialog::dialog_template* t = templates_.find(number);
    if (!t)
        return -1;
    platform::dialog::dialog_system* system = Begin(*t);
    if (!system)
        return -1;
    // The owner is a dialog of the session, or a window outside it (the main
    // window), over which the dialog centres on the screen.
    handle dialog_owner = system->is_window(owner) ? owner : nullptr;
    const std::intptr_t result = system->run_modal(*t, dialog_owner, std::move(procedure), param);
    // A nested dialog leaves the outer one on the modal stack, so the session goes on. After the
    // outermost one this may free the system, so the result is taken before and `system` is not
    // used afterwards.
    EndIfIdle();
    return result;
}

void DialogShell::SetDriver(std::function<void()> driver) {
    driver_ = std::move(driver);
    if (system_)
        system_->set_driver(driver_);
}

void DialogShell::SetTrace(std::function<void(const platform::dialog::trace_entry&)> trace) {
    trace_ = std::move(trace);
    if (system_)
        system_->set_trace(trace_);
}

// --- Modal refresh timers ---------------------------------------------------------------

void DialogShell::StartModalRefreshTimer(handle window) {
    if (!system_ || !system_->is_window(window))
        return;
    std::lock_guard<std::mutex> lock(refresh_lock_);
    if (refresh_timers_.count(window) != 0)
        return;
    // The window is recorded only when its timer was made, so that after a failure a later start
    // can try again.
    if (system_->set_timer(window, kRefreshTimerId, kRefreshIntervalMs,
                           [this](handle, std::uintptr_t) { OnRefreshTimer(); })) {
        refresh_timers_.emplace(window, kRefreshTimerId);
    }
}

// The windows' timers share next_refresh_: if two fire at 5.00 and 5.04 s, the first sets the
// limit to 5.10 and the second does nothing. Without a clock Now() stays 0, which is not above the
// initial 0, so the timers recycle nothing.
void DialogShell::OnRefreshTimer() {
    bool refresh = false;
    {
        std::lock_guard<std::mutex> lock(refresh_lock_);
        const double now = Now();
        if (now > next_refresh_) {
            next_refresh_ = now + 0.1;
            refresh = true;
        }
    }
    // Runs after the lock is released, so the work may call the timer functions, whose mutex is
    // not recursive.
    if (refresh && config_.refresh_work_buffers)
        config_.refresh_work_buffers();
}

void DialogShell::StopModalRefreshTimer(handle window) {
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(refresh_lock_);
        const auto it = refresh_timers_.find(window);
        // A window without a timer ends here, so a repeated stop does not recycle the buffers
        // again.
        if (it == refresh_timers_.end())
            return;
        if (system_)
            system_->kill_timer(window, it->second);
        refresh_timers_.erase(it);
        last = refresh_timers_.empty();
    }
    if (last && config_.refresh_work_buffers)
        config_.refresh_work_buffers();
}

std::size_t DialogShell::ModalRefreshTimerCount() const {
    std::lock_guard<std::mutex> lock(refresh_lock_);
    return refresh_timers_.size();
}

// --- Explanation tables ----------------------------------------------------------------

const ExplanationTable& DialogShell::Explanations(
    std::int32_t page, std::initializer_list<std::pair<std::int32_t, std::uint32_t>> pairs) {
    // The page number alone is the key: once a table exists, the pairs of a later call are
    // ignored.
    const auto it = explanations_.find(page);
    if (it != explanations_.end())
        return it->second;
    ExplanationTable table;
    for (const auto& [control, text] : pairs)
        table.emplace_back(control, LocalizedTextTable::get(TextTable::system, text));
    table.emplace_back(kExplanationEndControl,
                       LocalizedTextTable::get(TextTable::system, kExplanationEndText));
    // Adding to a map leaves its other elements in place, so references returned earlier stay
    // valid as long as the shell lives.
    return explanations_.emplace(page, std::move(table)).first->second;
}

}  // namespace shell
