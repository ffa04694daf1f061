/*
 * Reads the PRIMARY selection through Qt's clipboard; none when no owner offers text or the text
 * offered is empty.
 */
#include "platform/linux/desktop/QtAccessibility.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace brimla {

std::optional<std::string> QtAccessibility::selectedText() const
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Selection);
    if (!mime || !mime->hasText() || mime->text().isEmpty())
        return std::nullopt;
    return mime->text().toStdString();
}

} // namespace brimla
