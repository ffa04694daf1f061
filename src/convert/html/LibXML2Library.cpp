#include "convert/html/LibXML2Library.h"

#include "base/RuntimeLibrary.h"

namespace brimla {

Result<LibXML2Library> LibXML2Library::load(const char* file)
{
    LibXML2Library library{};
    const Status loaded = loadLibrary(file, "libxml2", [&library](LibrarySymbols& symbols) {
        symbols.bind(library.initParser, "xmlInitParser");
        symbols.bind(library.readHTMLMemory, "htmlReadMemory");
        symbols.bind(library.newHTMLDocNoDTD, "htmlNewDocNoDtD");
        symbols.bind(library.freeDoc, "xmlFreeDoc");
        symbols.bind(library.parserMaxDepth, "xmlParserMaxDepth");
    });
    if (!loaded)
        return loaded.error();
    return library;
}

const Result<LibXML2Library>& LibXML2Library::shared()
{
    // libxml2's one-time set-up is not safe to race, and conversions run on worker threads: it runs
    // here, under the guard of this static's initialisation.
    static const Result<LibXML2Library> library = [] {
        Result<LibXML2Library> loaded = load("libxml2.so.2");
        if (loaded)
            loaded->initParser();
        return loaded;
    }();
    return library;
}

} // namespace brimla
