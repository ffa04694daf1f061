#pragma once

#include <QObject>

class QSocketNotifier;

namespace brimla {

// Turns SIGTERM, SIGINT and SIGHUP into a normal quit of the event loop, so the shutdown steps run.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace brimla
