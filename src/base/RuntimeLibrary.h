#pragma once

#include "base/Result.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brimla {

// The functions of a shared library opened while the program runs (see loadLibrary).
class LibrarySymbols final {
public:
    // Sets `function` to the library's function of that name; a missing one fails the load.
    template <typename Function> void bind(Function& function, const char* symbol)
    {
        function = reinterpret_cast<Function>(find(symbol));
    }

private:
    friend Status loadLibrary(const char*, std::string_view, const std::function<void(LibrarySymbols&)>&);
    explicit LibrarySymbols(void* handle) : m_handle(handle) {}
    void* find(const char* symbol);

    void* m_handle;
    std::optional<std::string> m_failure;
};

// Opens the shared object `file` (as dlopen finds it, with every symbol bound at once) and lets
// `bind` take the functions it needs. A library that only some uses need is loaded this way when
// first needed, rather than linked and mapped at start with all of its own dependencies. When the
// file cannot be opened or lacks a function, it is closed again and the failure reads
// "<name> could not be loaded: <the dynamic loader's reason>"; otherwise it stays loaded for the
// life of the process, so the functions taken stay valid.
Status loadLibrary(const char* file, std::string_view name, const std::function<void(LibrarySymbols&)>& bind);

} // namespace brimla
