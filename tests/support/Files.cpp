#include "support/Files.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace brimla::test {

void writeFile(const std::filesystem::path& path, std::string_view contents)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::filesystem::path dataFile(std::string_view relative)
{
    return std::filesystem::path(BRIMLA_SOURCE_DIR) / "tests" / "data" / relative;
}

std::string readDataFile(std::string_view relative)
{
    const std::filesystem::path file = dataFile(relative);
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << "no test data file " << file;
    return readFile(file);
}

} // namespace brimla::test
