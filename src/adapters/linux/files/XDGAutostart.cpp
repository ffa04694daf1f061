#include "adapters/linux/files/XDGAutostart.h"

#include "adapters/linux/files/PosixFiles.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

namespace brimla {
namespace {

// The Exec key's program, quoted as the desktop entry format asks, so that a path with blanks,
// quotes or any other reserved character starts that program and nothing else.
std::string quotedForExec(const std::string& program)
{
    std::string quoted = "\"";
    // A character the quoting escapes takes a backslash, which the string value escapes again; the
    // string value escapes line breaks and tabs, which would otherwise end the entry's line.
    for (const char c : program) {
        if (c == '\\')
            quoted += "\\\\\\\\";
        else if (c == '"' || c == '`' || c == '$')
            quoted += std::string("\\\\") + c;
        else if (c == '%')
            quoted += "%%"; // a field code otherwise
        else if (c == '\n')
            quoted += "\\n";
        else if (c == '\t')
            quoted += "\\t";
        else if (c == '\r')
            quoted += "\\r";
        else
            quoted += c;
    }
    return quoted + "\"";
}

} // namespace

XDGAutostart::XDGAutostart(std::filesystem::path configHome, std::filesystem::path program)
    : m_entry(std::move(configHome) / "autostart" / "brimla-clipboard.desktop"), m_program(std::move(program))
{
}

std::filesystem::path XDGAutostart::runningProgram()
{
    return programNamedBy("/proc/self/exe");
}

std::filesystem::path XDGAutostart::programNamedBy(const std::filesystem::path& executableLink)
{
    std::error_code error;
    std::string program = std::filesystem::read_symlink(executableLink, error).string();
    if (error)
        return "brimla-clipboard";
    constexpr std::string_view deletedMark = " (deleted)";
    if (program.ends_with(deletedMark))
        program.resize(program.size() - deletedMark.size());
    return program;
}

bool XDGAutostart::isEnabled() const
{
    std::ifstream entry(m_entry);
    if (!entry)
        return false;
    for (std::string line; std::getline(entry, line);) {
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

Status XDGAutostart::enable()
{
    if (!makePrivateFolders(m_entry.parent_path()))
        return Error{"cannot make " + m_entry.parent_path().string() + ": " + std::strerror(errno)};
    const std::string text = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Brimla Clipboard\n"
                             "Comment=Clipboard history\n"
                             "Exec=" +
                             quotedForExec(m_program.string()) +
                             "\n"
                             "Icon=brimla-clipboard\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n";
    if (!replaceWhole(m_entry, text).file.isValid())
        return Error{"cannot write " + m_entry.string() + ": " + std::strerror(errno)};
    return Status::success();
}

Status XDGAutostart::disable()
{
    std::error_code error;
    std::filesystem::remove(m_entry, error);
    if (error)
        return Error{"cannot remove " + m_entry.string() + ": " + error.message()};
    return Status::success();
}

} // namespace brimla
