// paste-target: "another application" for desktop tests: a normal top-level window with one
// focused line edit, to paste or type into.
//
//   paste-target [--title TITLE] [--output FILE] [--rich] [--text TEXT]
//
// Prints the line "ready <X window id, decimal>" once the window is shown and active. With
// --output, FILE always holds the line edit's text in UTF-8: written at start and again on every
// change, each time atomically, so a reader never sees half a text. --rich makes the field a rich
// text editor, which pastes HTML as formatted text; FILE then holds its plain text, and FILE.html
// its document as HTML. --text puts TEXT in the field to begin with. SIGUSR1 hides (unmaps) the
// window, SIGUSR2 shows it again; SIGTERM or SIGINT end it with status 0.

#include "SignalPipe.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QSaveFile>
#include <QString>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Options {
    QString title = QStringLiteral("Paste target");
    QString outputPath;
    bool rich = false;
    QString text;
};

[[noreturn]] void usageError(const std::string& message)
{
    std::fprintf(
        stderr,
        "paste-target: %s\nusage: paste-target [--title TITLE] [--output FILE] [--rich] [--text TEXT]\n",
        message.c_str());
    std::exit(2);
}

// Parsed before QApplication exists, which would take arguments of its own out of argv.
Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--rich") {
            options.rich = true;
            continue;
        }
        if (option != "--title" && option != "--output" && option != "--text")
            usageError("unknown option " + option);
        if (i + 1 >= argc)
            usageError(option + " needs a value");
        const QString value = QString::fromUtf8(argv[++i]);
        (option == "--title"  ? options.title
         : option == "--text" ? options.text
                              : options.outputPath) = value;
    }
    return options;
}

void writeAtomically(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        std::fprintf(stderr, "paste-target: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
}

// Announces readiness the first time the window becomes active. Until then it asks for activation
// again now and then: a window manager may refuse a new window the focus while the user (or
// xdotool) was just typing into another.
class ReadyAnnouncer final : public QObject {
public:
    explicit ReadyAnnouncer(QWidget* window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
        connect(&m_retry, &QTimer::timeout, this, [this] { m_window->activateWindow(); });
        m_retry.start(250);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::WindowActivate && m_retry.isActive()) {
            m_retry.stop();
            std::printf("ready %llu\n", static_cast<unsigned long long>(m_window->winId()));
            std::fflush(stdout);
        }
        return false;
    }

private:
    QWidget* m_window;
    QTimer m_retry;
};

} // namespace

int main(int argc, char** argv)
{
    const Options options = parseOptions(argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fputs("paste-target: DISPLAY is not set\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);

    QWidget window;
    window.setWindowTitle(options.title);
    window.resize(480, options.rich ? 240 : 100);
    auto* layout = new QVBoxLayout(&window);
    if (options.rich) {
        auto* editor = new QTextEdit(&window);
        editor->setObjectName(QStringLiteral("editor"));
        editor->setPlainText(options.text);
        layout->addWidget(editor);
        editor->setFocus();
        if (!options.outputPath.isEmpty()) {
            const auto write = [editor, path = options.outputPath] {
                writeAtomically(path + QStringLiteral(".html"), editor->toHtml());
                writeAtomically(path, editor->toPlainText());
            };
            write();
            QObject::connect(editor, &QTextEdit::textChanged, &window, write);
        }
    } else {
        auto* lineEdit = new QLineEdit(options.text, &window);
        lineEdit->setObjectName(QStringLiteral("line"));
        layout->addWidget(lineEdit);
        lineEdit->setFocus();
        if (!options.outputPath.isEmpty()) {
            writeAtomically(options.outputPath, options.text);
            QObject::connect(
                lineEdit, &QLineEdit::textChanged, &window,
                [path = options.outputPath](const QString& text) { writeAtomically(path, text); });
        }
    }

    brimla::test::SignalPipe signalPipe({SIGTERM, SIGINT, SIGUSR1, SIGUSR2}, [&window](int number) {
        if (number == SIGUSR1)
            window.hide();
        else if (number == SIGUSR2)
            window.show();
        else
            QApplication::quit();
    });

    new ReadyAnnouncer(&window);
    window.show();
    window.raise();
    window.activateWindow();
    return QApplication::exec();
}
