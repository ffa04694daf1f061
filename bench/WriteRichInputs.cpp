// Writes the rich-text benchmarks' inputs to files, so that programs can be timed on them as whole
// processes: html-NAME-SIZE.html and rtf-NAME-SIZE.rtf in the given folder, for the three sizes.
// Usage: rich_bench_inputs FOLDER [SIZE...]

#include "RichBenchInputs.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

bool writeFile(const std::string& path, const std::string& contents)
{
    std::ofstream file(path, std::ios::binary);
    file << contents;
    file.close();
    if (!file) {
        std::cerr << "rich_bench_inputs: cannot write " << path << "\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: rich_bench_inputs FOLDER [SIZE...]\n";
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<std::size_t> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty())
        sizes = {250'000, 500'000, 1'000'000};
    for (const std::size_t size : sizes) {
        const std::string suffix = "-" + std::to_string(size);
        for (const auto& input : brimla::bench::htmlInputs())
            if (!writeFile(folder + "/html-" + input.name + suffix + ".html", input.make(size)))
                return 1;
        for (const auto& input : brimla::bench::rtfInputs())
            if (!writeFile(folder + "/rtf-" + input.name + suffix + ".rtf", input.make(size)))
                return 1;
    }
    return 0;
}
