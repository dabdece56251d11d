#pragma once
// The whole content of a file, byte for byte; empty when it cannot be read.

#include <fstream>
#include <sstream>
#include <string>

namespace test_support {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace test_support
