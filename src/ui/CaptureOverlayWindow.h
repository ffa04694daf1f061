#pragma once

#include "ocr/CaptureServices.h"

#include <QPointer>

namespace brimla {

class SelectionOverlay;

// The capture overlay on the desktop: a fresh SelectionOverlay for each capture, showing the
// screen's picture under its dimming. Main thread only.
class CaptureOverlayWindow final : public CaptureOverlay {
public:
    CaptureOverlayWindow() = default;
    ~CaptureOverlayWindow() override;
    CaptureOverlayWindow(const CaptureOverlayWindow&) = delete;
    CaptureOverlayWindow& operator=(const CaptureOverlayWindow&) = delete;

    void show(const CaptureScreen& screen, std::shared_ptr<const OCRImage> shot,
              Callbacks callbacks) override;
    void close() override;

    // The overlay on screen; none when closed.
    SelectionOverlay* window() const;

private:
    QPointer<SelectionOverlay> m_window;
};

} // namespace brimla
