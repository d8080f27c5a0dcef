#pragma once

// The settings store and the user's folders of the shell's tests, in
// temporary folders; the environment is put back afterwards.

#include <cstdlib>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace shell_testing {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// XDG_CONFIG_HOME (the settings store), XDG_DATA_HOME and the documents
// folder in one temporary folder.
class UserFolders {
public:
    UserFolders()
        : config_("XDG_CONFIG_HOME", (dir_.path() / "config").string()),
          data_("XDG_DATA_HOME", (dir_.path() / "data").string()),
          documents_("XDG_DOCUMENTS_DIR", (dir_.path() / "documents").string()) {}
    const testing_support::temp_dir& dir() const { return dir_; }

private:
    testing_support::temp_dir dir_;
    ScopedEnv config_;
    ScopedEnv data_;
    ScopedEnv documents_;
};

}  // namespace shell_testing
