#include "app/AppDelegate.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    const auto launchedAt = std::chrono::steady_clock::now();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brimla Clipboard"));
    QApplication::setDesktopFileName(QStringLiteral("brimla-clipboard"));
    // The application lives in the tray: closing a window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    brimla::SingleInstance instance;
    if (!instance.claim()) {
        std::fprintf(stderr, "Brimla Clipboard is already running.\n");
        return 0;
    }
    brimla::TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &brimla::TerminationSignals::received, &application,
                     &QApplication::quit);

    auto options = brimla::AppDelegate::Options::fromEnvironment();
    options.launchedAt = launchedAt;
    brimla::AppDelegate delegate(options);
    if (!delegate.canRun()) {
        std::fprintf(stderr, "Brimla Clipboard cannot open its history store: %s\n",
                     delegate.storeError().c_str());
        return 1;
    }
    QObject::connect(&instance, &brimla::SingleInstance::anotherLaunch, &delegate,
                     &brimla::AppDelegate::anotherLaunch);
    QObject::connect(&delegate, &brimla::AppDelegate::quitRequested, &application, &QApplication::quit);
    QObject::connect(&application, &QApplication::aboutToQuit, &delegate,
                     &brimla::AppDelegate::willTerminate);
    delegate.didFinishLaunching();
    return application.exec();
}
