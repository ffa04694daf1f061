#pragma once

#include "base/Lifetime.h"
#include "ocr/CaptureServices.h"
#include "ocr/RecognitionChain.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brimla {

class HUD;
class MainQueue;
class OCRSettings;
class Pasteboard;
class TaskRunner;

// Screen text capture: the user drags a rectangle on the screen under the pointer, and the text
// found in it goes to the clipboard, where the clipboard monitor records it like any copy. The
// outcome is told in the HUD. One object for the application's whole run; main thread only.
class OCRManager final {
public:
    struct Services {
        ScreenReader& screens;
        CaptureOverlay& overlay;
        Pasteboard& pasteboard;
        HUD& hud;
        MainQueue& queue;
        OCRSettings& settings;
        RecognitionChain& chain;
        // Where recognition runs: one worker thread, taking the work in order, so the chain is
        // used by no other thread meanwhile.
        TaskRunner& recognition;
    };

    static constexpr double missingNoticeSeconds = 1.6; // the notice's time before the result's
    static constexpr const char* tesseractMissingMessage = "Tesseract not installed — English-only OCR";

    explicit OCRManager(Services services);
    ~OCRManager();
    OCRManager(const OCRManager&) = delete;
    OCRManager& operator=(const OCRManager&) = delete;

    // Begins a capture: reads the screen under the pointer and covers it with the overlay. Does
    // nothing while a capture is under way.
    void start();

    // True from start() until the capture has ended or been cancelled.
    bool isCapturing() const { return m_isCapturing; }
    // Called with the new value whenever isCapturing changes.
    void addCapturingObserver(std::function<void(bool)> observer);
    // The missing-Tesseract notice has been shown in this run.
    bool warnedTesseractMissing() const { return m_warnedTesseractMissing; }
    // The Tesseract command-line tool the captures use, for the settings to show; none when it is
    // not installed. Looked for once a run.
    std::optional<std::filesystem::path> tesseractBinary() { return m_services.chain.tesseractBinary(); }

private:
    void showOverlay(const CaptureScreen& screen, Result<OCRImage, ScreenReadError> shot);
    void capture(const Rect& rect, const CaptureScreen& screen);
    void dismissOverlay();
    struct Timing {
        std::chrono::steady_clock::time_point selectedAt;
        std::chrono::duration<double, std::milli> recognition;
        std::chrono::duration<double, std::milli> recognitionCPU; // the worker thread's
    };
    void finish(const RecognitionResult& result, const Timing& timing);
    void showResult(const std::string& text);
    void setCapturing(bool capturing);

    Services m_services;
    bool m_isCapturing = false;
    bool m_overlayShown = false;
    bool m_warnedTesseractMissing = false;
    std::shared_ptr<const OCRImage> m_shot; // the screen being selected on, while the overlay is up
    std::vector<std::function<void(bool)>> m_observers;
    Lifetime m_lifetime;
};

// The pixels of a selection made on a screen of this scale: origin rounded down, sizes truncated.
PixelRect pixelRect(const Rect& selection, double scale);

// The HUD text for a capture that found `characters` user-perceived characters.
std::string capturedMessage(std::size_t characters);

} // namespace brimla
