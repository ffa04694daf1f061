#pragma once

#include "platform/LoginItemService.h"

#include <filesystem>

namespace brimla {

// Launch at login as the desktop's autostart folder has it: an entry
// `<config home>/autostart/brimla-clipboard.desktop` that starts `program`. Enabled while the entry
// is there and not hidden, so a change made by the desktop's own settings is what is shown.
class XDGAutostart final : public LoginItemService {
public:
    // The default program is the one running (the installed one, or the build's by its absolute
    // path).
    explicit XDGAutostart(std::filesystem::path configHome, std::filesystem::path program = runningProgram());

    static std::filesystem::path runningProgram();
    // The program file a process's "/proc/<pid>/exe" link names. A file replaced since the process
    // started, as an upgrade does, is named with " (deleted)" after its path; that path holds the
    // program's new version, so it is what is given.
    static std::filesystem::path programNamedBy(const std::filesystem::path& executableLink);
    const std::filesystem::path& entryFile() const { return m_entry; }

    bool isEnabled() const override;
    Status enable() override;
    Status disable() override;

private:
    std::filesystem::path m_entry;
    std::filesystem::path m_program;
};

} // namespace brimla
