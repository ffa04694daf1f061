// clipboard-owner: an X client that owns the CLIPBOARD (or PRIMARY) selection with several
// flavours at once, as a real application does when it copies; one xclip process offers only one.
//
//   clipboard-owner [--selection clipboard|primary] [--text STRING] [--type MIME=FILE]...
//                   [--data MIME=STRING]...
//
// --text sets text/plain through QMimeData::setText, so Qt also serves UTF8_STRING and STRING.
// Flavours are set in the order given (a later one of the same type wins). Prints the line
// "ready" once it owns the selection, serves requests until another client takes the selection or
// SIGTERM/SIGINT arrives, then exits 0. Exit status 2: wrong usage; 1: could not own it.

#include "SignalPipe.h"

#include <QByteArray>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Flavour {
    bool isText = false; // --text: set through setText
    QString mimeType;
    QByteArray bytes;
};

struct Options {
    QClipboard::Mode mode = QClipboard::Clipboard;
    std::vector<Flavour> flavours;
};

[[noreturn]] void usageError(const std::string& message)
{
    std::fprintf(stderr,
                 "clipboard-owner: %s\n"
                 "usage: clipboard-owner [--selection clipboard|primary] [--text STRING]\n"
                 "                       [--type MIME=FILE]... [--data MIME=STRING]...\n",
                 message.c_str());
    std::exit(2);
}

// Splits "MIME=VALUE" at the first '='.
std::pair<QString, std::string> splitAssignment(const std::string& option, const std::string& argument)
{
    const auto equals = argument.find('=');
    if (equals == std::string::npos || equals == 0)
        usageError(option + " expects MIME=VALUE, got \"" + argument + "\"");
    return {QString::fromStdString(argument.substr(0, equals)), argument.substr(equals + 1)};
}

// Parsed before QGuiApplication exists, which would take arguments of its own out of argv.
Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option != "--selection" && option != "--text" && option != "--type" && option != "--data")
            usageError("unknown option " + option);
        if (i + 1 >= argc)
            usageError(option + " needs a value");
        const std::string value = argv[++i];
        if (option == "--selection") {
            if (value == "clipboard")
                options.mode = QClipboard::Clipboard;
            else if (value == "primary")
                options.mode = QClipboard::Selection;
            else
                usageError("--selection must be clipboard or primary");
        } else if (option == "--text") {
            options.flavours.push_back(
                {true, QStringLiteral("text/plain"), QByteArray::fromStdString(value)});
        } else if (option == "--data") {
            auto [mimeType, bytes] = splitAssignment(option, value);
            options.flavours.push_back({false, mimeType, QByteArray::fromStdString(bytes)});
        } else if (option == "--type") {
            auto [mimeType, path] = splitAssignment(option, value);
            QFile file(QString::fromStdString(path));
            if (!file.open(QIODevice::ReadOnly))
                usageError("cannot read " + path + ": " + file.errorString().toStdString());
            options.flavours.push_back({false, mimeType, file.readAll()});
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parseOptions(argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fputs("clipboard-owner: DISPLAY is not set\n", stderr);
        return 2;
    }
    // The offscreen platform's clipboard is private to the process: only xcb makes a real owner.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    brimla::test::SignalPipe signalPipe({SIGTERM, SIGINT}, [](int) { QGuiApplication::quit(); });

    QClipboard* clipboard = QGuiApplication::clipboard();
    const QClipboard::Mode mode = options.mode;
    if (mode == QClipboard::Selection && !clipboard->supportsSelection()) {
        std::fputs("clipboard-owner: this platform has no PRIMARY selection\n", stderr);
        return 1;
    }
    const auto owns = [clipboard, mode] {
        return mode == QClipboard::Clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection();
    };

    auto* mimeData = new QMimeData; // the clipboard takes ownership
    for (const Flavour& flavour : options.flavours) {
        if (flavour.isText)
            mimeData->setText(QString::fromUtf8(flavour.bytes));
        else
            mimeData->setData(flavour.mimeType, flavour.bytes);
    }
    clipboard->setMimeData(mimeData, mode);
    if (!owns()) {
        std::fputs("clipboard-owner: could not take the selection\n", stderr);
        return 1;
    }

    // Another client taking the selection clears ours; that is the normal end.
    QObject::connect(clipboard, &QClipboard::changed, &app, [&owns, mode](QClipboard::Mode changed) {
        if (changed == mode && !owns())
            QGuiApplication::quit();
    });

    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    QGuiApplication::exec();
    return 0;
}
