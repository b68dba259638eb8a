// What the fuzz targets that run program code share: a host without screen or keys whose
// clock moves on when asked to wait, and a scratch folder of the process's own.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "pc/host.h"
#include "pc/machine.h"

namespace qx::fuzz {

class QuietHost : public Host {
  public:
    uint64_t nowNs() override { return now_; }
    void runUntil(Machine&, uint64_t deadlineNs, bool) override {
        if (deadlineNs != UINT64_MAX && deadlineNs > now_)
            now_ = deadlineNs;
    }
    void userMessage(std::string_view, bool) override {}

  private:
    uint64_t now_ = 0;
};

// A folder of its own, emptied by clear and removed when the fuzzer ends.
class WorkFolder {
  public:
    explicit WorkFolder(std::string_view prefix) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            abort();
        path_ = pattern;
    }
    ~WorkFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    void clear() const {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(path_, ignored))
            std::filesystem::remove_all(entry.path(), ignored);
    }

  private:
    std::filesystem::path path_;
};

}  // namespace qx::fuzz
