// layer-check RULES.md SOURCE_ROOT: fails (status 1) when a file of the source tree includes from a
// folder its layer may not use, or includes Qt where the toolkit is not allowed.

#include "LayerRules.h"

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: layer-check RULES.md SOURCE_ROOT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "layer-check: cannot read " << argv[1] << "\n";
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const brimla::layers::ParsedRules parsed = brimla::layers::parseRules(text.str());
    if (!parsed.rules) {
        std::cerr << "layer-check: " << argv[1] << ": " << parsed.error << "\n";
        return 2;
    }
    const auto violations = brimla::layers::checkTree(*parsed.rules, argv[2]);
    for (const auto& violation : violations)
        std::cerr << violation.file << ":" << violation.line << ": " << violation.reason << "\n";
    if (!violations.empty()) {
        std::cerr << "layer-check: " << violations.size() << " include(s) break the layering of " << argv[1]
                  << "\n";
        return 1;
    }
    std::cout << "layer-check: every include keeps to the layers\n";
    return 0;
}
