// text-window: "another application" that shows text for desktop tests to read off the screen:
// black lines on white in DejaVu Sans, in a frameless window at a fixed place.
//
//   text-window --at X,Y [--pixel-size N] [--paint-delay MS] LINE...
//
// Prints "ready X Y WIDTH HEIGHT" (the text's area on the screen, in device-independent pixels)
// once the window is on screen and painted; SIGTERM or SIGINT end it with status 0. With
// --paint-delay every paint waits that long first, as a busy program's would.

#include "SignalPipe.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void usageError(const std::string& message)
{
    std::fprintf(stderr,
                 "text-window: %s\nusage: text-window --at X,Y [--pixel-size N] [--paint-delay MS] LINE...\n",
                 message.c_str());
    std::exit(2);
}

class SlowLabel final : public QLabel {
public:
    using QLabel::QLabel;
    int paintDelay = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QThread::msleep(static_cast<unsigned long>(paintDelay));
        QLabel::paintEvent(event);
    }
};

// Reports where the text is once the window has painted.
class ReadyAnnouncer final : public QObject {
public:
    explicit ReadyAnnouncer(QLabel* label) : QObject(label), m_label(label)
    {
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label && event->type() == QEvent::Paint && !m_announced) {
            m_announced = true;
            // After this paint has reached the screen.
            QTimer::singleShot(100, this, [this] {
                const QRect text = m_label->contentsRect().translated(m_label->mapToGlobal(QPoint(0, 0)));
                std::printf("ready %d %d %d %d\n", text.x(), text.y(), text.width(), text.height());
                std::fflush(stdout);
            });
        }
        return false;
    }

private:
    QLabel* m_label;
    bool m_announced = false;
};

} // namespace

int main(int argc, char** argv)
{
    QPoint at;
    bool placed = false;
    int pixelSize = 16;
    int paintDelay = 0;
    QStringList lines;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--at" || argument == "--pixel-size" || argument == "--paint-delay") {
            if (i + 1 >= argc)
                usageError(argument + " needs a value");
            const QString value = QString::fromUtf8(argv[++i]);
            if (argument == "--pixel-size") {
                pixelSize = value.toInt();
            } else if (argument == "--paint-delay") {
                paintDelay = value.toInt();
            } else {
                const QStringList parts = value.split(',');
                if (parts.size() != 2)
                    usageError("--at takes X,Y");
                at = QPoint(parts[0].toInt(), parts[1].toInt());
                placed = true;
            }
        } else {
            lines.append(QString::fromUtf8(argv[i]));
        }
    }
    if (!placed || lines.isEmpty())
        usageError("a place and some text are needed");

    QApplication application(argc, argv);
    brimla::test::SignalPipe signalPipe({SIGTERM, SIGINT}, [](int) { QApplication::quit(); });

    SlowLabel label(lines.join('\n'));
    label.paintDelay = paintDelay;
    label.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    label.setWindowTitle(QStringLiteral("Text window"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    label.setFont(font);
    label.setMargin(20);
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    label.setPalette(palette);
    label.setAutoFillBackground(true);
    label.adjustSize();
    label.move(at);
    new ReadyAnnouncer(&label);
    label.show();
    return application.exec();
}
