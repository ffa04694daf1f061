#pragma once

// How tests read and write files: the one reader, so that every test sees a file's bytes the
// same way, and the way to the project's test data.

#include <filesystem>
#include <string>
#include <string_view>

namespace brimla::test {

// Writes a file whole, creating its folder.
void writeFile(const std::filesystem::path& path, std::string_view contents);
// Reads a file whole, byte for byte; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// A file or folder of the project's test data: tests/data/<relative>.
std::filesystem::path dataFile(std::string_view relative);
// The bytes of a test data file; a file that cannot be read fails the test.
std::string readDataFile(std::string_view relative);

} // namespace brimla::test
