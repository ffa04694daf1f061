// A Qt program that does nothing but run a 0.5 s timer on the display, as the clipboard poll does:
// bench/desktop-measure.sh measures it idle beside the application, so that what a wake-up of Qt's
// event loop costs on the machine is seen apart from what the application adds to it.

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [] {});
    timer.start(500);
    return application.exec();
}
