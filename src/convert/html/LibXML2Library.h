#pragma once

#include "base/Result.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

namespace brimla {

// The libxml2 functions this program calls, resolved from the shared library at run time rather
// than linked: only reading copied HTML needs them, and a library that is merely linked is mapped,
// relocated and partly resident from the start (libxml2: about 0.3 MiB).
struct LibXML2Library {
    decltype(&xmlInitParser) initParser;
    decltype(&htmlReadMemory) readHTMLMemory;
    decltype(&htmlNewDocNoDtD) newHTMLDocNoDTD;
    decltype(&xmlFreeDoc) freeDoc;
    const unsigned int* parserMaxDepth; // libxml2's own variable

    // The system's libxml2, loaded and set up at the first call and kept for the life of the
    // process; every later call gives the same answer. Safe from several threads at once.
    static const Result<LibXML2Library>& shared();
    // Loads the shared object named `file` (as dlopen finds it) and resolves every function, or
    // says which library or function is missing.
    static Result<LibXML2Library> load(const char* file);
};

} // namespace brimla
