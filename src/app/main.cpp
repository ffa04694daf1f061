/*
 * Starts the tray application or, given one of the action options, passes that action to the
 * instance already running and exits. A full launch first creates the QApplication and claims
 * single-instance ownership. It then builds the AppDelegate from environment options and checks
 * that its store opened before wiring any signals. Later launches reach the delegate through
 * SingleInstance's signals. Termination signals and the delegate's quit request both end the event
 * loop, whose aboutToQuit gives the delegate willTerminate before exec() returns.
 */
#include "app/AppDelegate.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* usage =
    "usage: brimla-clipboard [--picker | --capture | --ask-selection | --history]\n"
    "  With an option, asks the running instance to open the quick picker, start a\n"
    "  text capture, ask the AI about the selected text or open the history window\n"
    "  (as a click on the tray icon does), and exits.\n";

// `brimla-clipboard --picker` and the like: hands the action to the running instance. A desktop's
// own keyboard settings can bind these where global grabs do not work.
int requestAction(int argc, char* argv[], brimla::SingleInstance::Action action)
{
    // A QCoreApplication rather than a QApplication, since this path opens no windows.
    QCoreApplication application(argc, argv);
    brimla::SingleInstance instance;
    const brimla::Status sent = instance.requestAction(action);
    if (!sent) {
        // The error description is printed with a full stop appended, and exit status 1 reports
        // that the request failed.
        std::fprintf(stderr, "%s.\n", sent.error().description.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // Taken before argument parsing and Qt start-up, so the launchedAt handed to the options
    // covers the whole start.
    const auto launchedAt = std::chrono::steady_clock::now();
    if (argc > 1) {
        if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        // Other arguments are left to Qt (-platform, -display, ...), as before.
        if (const auto action = brimla::SingleInstance::actionFromOption(argv[1])) {
            // An action option must stand alone: anything after it is a usage error with exit
            // status 2, distinct from the 1 of a failed request.
            if (argc > 2) {
                std::fprintf(stderr, "brimla-clipboard: %s takes no arguments\n%s", argv[1], usage);
                return 2;
            }
            return requestAction(argc, argv, *action);
        }
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brimla Clipboard"));
    QApplication::setDesktopFileName(QStringLiteral("brimla-clipboard"));
    // The application lives in the tray: closing a window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    brimla::SingleInstance instance;
    // A second full launch exits with status 0, not as an error, when another instance already
    // holds the claim.
    if (!instance.claim()) {
        std::fprintf(stderr, "Brimla Clipboard is already running.\n");
        return 0;
    }
    brimla::TerminationSignals terminationSignals;
    // A termination request goes through quit(), so the aboutToQuit connection below still runs
    // willTerminate.
    QObject::connect(&terminationSignals, &brimla::TerminationSignals::received, &application,
                     &QApplication::quit);

    auto options = brimla::AppDelegate::Options::fromEnvironment();
    options.launchedAt = launchedAt;
    brimla::AppDelegate delegate(options);
    // Checked before any connection is made, so when the store cannot open the process exits with
    // status 1 and no request is ever forwarded to the delegate.
    if (!delegate.canRun()) {
        std::fprintf(stderr, "Brimla Clipboard cannot open its history store: %s\n",
                     delegate.storeError().c_str());
        return 1;
    }
    QObject::connect(&instance, &brimla::SingleInstance::anotherLaunch, &delegate,
                     &brimla::AppDelegate::anotherLaunch);
    // The delegate is the context object, so Qt drops this connection if the delegate is destroyed
    // first; each Action maps to one delegate call.
    QObject::connect(&instance, &brimla::SingleInstance::actionRequested, &delegate,
                     [&delegate](brimla::SingleInstance::Action action) {
                         switch (action) {
                         case brimla::SingleInstance::Action::picker:
                             delegate.showPicker();
                             break;
                         case brimla::SingleInstance::Action::capture:
                             delegate.startCapture();
                             break;
                         case brimla::SingleInstance::Action::askSelection:
                             delegate.askAboutSelection();
                             break;
                         case brimla::SingleInstance::Action::history:
                             delegate.toggleHistoryWindow();
                             break;
                         }
                     });
    QObject::connect(&delegate, &brimla::AppDelegate::quitRequested, &application, &QApplication::quit);
    QObject::connect(&application, &QApplication::aboutToQuit, &delegate,
                     &brimla::AppDelegate::willTerminate);
    // Called only after every connection is in place, so a quit request it raises already reaches
    // the application.
    delegate.didFinishLaunching();
    return application.exec();
}
