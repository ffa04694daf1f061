/*
 * Builds clipboard-history store files for the benchmarks in a temporary folder named after the
 * process id. storeWithItems fills and saves one store per item count and remembers its path.
 * openCopyOfStoreWithItems copies that file under a fresh name and opens the copy, so a benchmark
 * that changes a store leaves the shared one untouched. The folder is removed when the process
 * exits normally.
 */
#include "BenchStores.h"

#include <atomic>
#include <map>
#include <stdexcept>
#include <unistd.h>

namespace brimla::bench {
namespace {

std::filesystem::path benchFolder()
{
    // Made on first use; the exit handler rebuilds the path rather than capturing it, because
    // std::atexit needs a lambda without captures.
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("brimla-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                            ("brimla-bench-" + std::to_string(getpid())),
                                        ignored);
        });
        return path;
    }();
    return folder;
}

std::string sampleText(std::size_t i)
{
    static const char* const words[] = {"invoice", "meeting",  "blåbær",  "https://example.com/page",
                                        "total",   "42",       "notes",   "København",
                                        "project", "deadline", "réunion", "TODO"};
    std::string text;
    // 6 to 35 words picked by a fixed stride through the list, a line break after every ninth, and
    // the index appended, so no two texts are equal.
    const std::size_t length = 6 + i % 30;
    for (std::size_t w = 0; w < length; ++w) {
        text += words[(i * 7 + w * 13) % std::size(words)];
        text += (w % 9 == 8) ? "\n" : " ";
    }
    return text + std::to_string(i);
}

} // namespace

std::filesystem::path storeWithItems(std::size_t count)
{
    // Each count is built once per process; later calls return the saved path.
    static std::map<std::size_t, std::filesystem::path> made;
    if (auto it = made.find(count); it != made.end())
        return it->second;

    const auto file = benchFolder() / ("items-" + std::to_string(count) + ".store");
    auto opened = HistoryStore::open(file);
    if (!opened)
        throw std::runtime_error(opened.error().description);
    std::unique_ptr<HistoryStore> store = std::move(opened).value();
    const double start = 1'700'000'000.0;
    for (std::size_t i = 0; i < count; ++i) {
        ClipboardItem item;
        item.id = UUID::random();
        item.textContent = sampleText(i);
        item.sourceAppName = i % 3 ? "Text Editor" : "Chromium";
        if (i % 10 == 0) {
            item.rtfData = bytesFromString("{\\rtf1\\ansi " + *item.textContent + "}");
            item.htmlData = bytesFromString("<p>" + *item.textContent + "</p>");
        }
        item.createdAt = timeFromSecondsSince1970(start + static_cast<double>(i));
        store->insert(item);
    }
    if (const auto saved = store->save(); !saved)
        throw std::runtime_error(saved.error().description);
    // The store is closed before its path is handed out for copying.
    store.reset();
    made.emplace(count, file);
    return file;
}

std::unique_ptr<HistoryStore> openCopyOfStoreWithItems(std::size_t count)
{
    // Gives every copy its own file name.
    static std::atomic<int> copies{0};
    const auto source = storeWithItems(count);
    const auto copy = benchFolder() / ("copy-" + std::to_string(copies++) + ".store");
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
    auto opened = HistoryStore::open(copy);
    if (!opened)
        throw std::runtime_error(opened.error().description);
    return std::move(opened).value();
}

} // namespace brimla::bench
