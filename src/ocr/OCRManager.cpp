/*
 * Runs a screen text capture on the main thread from start to end. start picks the screen under
 * the pointer, warms the recognition chain on the worker and asks for the screen's picture.
 * showOverlay puts that picture under the overlay, and capture crops the selection and hands it to
 * the worker. finish writes the text to the pasteboard, logs the timing and leads to showResult.
 * The capturing flag, reported to observers, stays set from start until a failed read, a cancel or
 * showResult clears it. Each deferred callback holds a guard from m_lifetime and does nothing once
 * the guard has expired.
 */
#include "ocr/OCRManager.h"

#include "base/MainQueue.h"
#include "base/TaskRunner.h"
#include "base/Text.h"
#include "ocr/OCRLog.h"
#include "ocr/OCRSettings.h"
#include "overlay/HUD.h"
#include "platform/Pasteboard.h"
#include "platform/PasteboardTypes.h"

#include <cmath>
#include <ctime>

namespace brimla {

namespace {

// Wall-clock and this thread's processor time since it was made.
class Stopwatch final {
public:
    std::chrono::duration<double, std::milli> elapsed() const
    {
        return std::chrono::steady_clock::now() - m_start;
    }
    std::chrono::duration<double, std::milli> cpuTime() const
    {
        return std::chrono::duration<double, std::milli>((threadCPUSeconds() - m_startCPU) * 1000.0);
    }

private:
    // Processor time used so far by the calling thread, so cpuTime is meaningful only when read on
    // the thread that built the Stopwatch.
    static double threadCPUSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    }

    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    double m_startCPU = threadCPUSeconds();
};

} // namespace

// Example: x 10.3 and width 20.9 at scale 2 give x floor(20.6) = 20 and width 41 (41.8 truncated).
// A negative origin also rounds down: -0.25 at scale 2 gives -1.
PixelRect pixelRect(const Rect& selection, double scale)
{
    return {static_cast<int>(std::floor(selection.x * scale)),
            static_cast<int>(std::floor(selection.y * scale)), static_cast<int>(selection.width * scale),
            static_cast<int>(selection.height * scale)};
}

std::string capturedMessage(std::size_t characters)
{
    // One character gives "Captured 1 char"; any other count, zero included, gets the plural.
    return "Captured " + std::to_string(characters) + " char" + (characters == 1 ? "" : "s");
}

OCRManager::OCRManager(Services services) : m_services(services) {}

OCRManager::~OCRManager()
{
    // An overlay still up is closed so that it gives the cursor and the keyboard back.
    if (m_overlayShown)
        m_services.overlay.close();
}

void OCRManager::addCapturingObserver(std::function<void(bool)> observer)
{
    m_observers.push_back(std::move(observer));
}

void OCRManager::setCapturing(bool capturing)
{
    // Observers hear only real changes, so setting the same value twice calls none of them.
    if (m_isCapturing == capturing)
        return;
    m_isCapturing = capturing;
    for (const auto& observer : m_observers)
        observer(capturing);
}

void OCRManager::start()
{
    if (m_isCapturing)
        return; // a second shortcut press during a capture
    // X11 asks no permission to read the screen.

    const std::vector<CaptureScreen> screens = m_services.screens.screens();
    // With no screens the capture ends before the flag is set, so observers are not told anything.
    if (screens.empty())
        return;
    const Point pointer = m_services.screens.pointerLocation();
    // The primary screen is used when the pointer lies inside none of the frames.
    CaptureScreen screen = screens.front();
    for (const CaptureScreen& candidate : screens) {
        if (candidate.frame.contains(pointer)) {
            screen = candidate;
            break;
        }
    }
    setCapturing(true);

    // The model is loaded while the user selects, so that the recognition need not wait for it.
    OCRSettings& settings = m_services.settings;
    // appleSupportsNorwegian stays false until the probe has run, so the probe has to come first.
    settings.probeVisionLanguagesIfNeeded();
    RecognitionChain& chain = m_services.chain;
    m_services.recognition.run(
        [&chain, engine = settings.engine(), norwegian = settings.appleSupportsNorwegian()] {
            chain.warmUp(engine, norwegian);
            return TaskRunner::Continuation();
        });

    // Without a compositor an overlay cannot be see-through, so it shows this picture of the
    // screen, which is also what the selection is read from: what the user framed is what is read.
    auto guard = m_lifetime.guard();
    // The screen is copied into the callback because the local one is gone once start returns. The
    // guard keeps a late picture from reaching a destroyed manager.
    m_services.screens.readScreen(screen, [this, guard, screen](Result<OCRImage, ScreenReadError> shot) {
        if (guard.expired())
            return;
        showOverlay(screen, std::move(shot));
    });
}

void OCRManager::showOverlay(const CaptureScreen& screen, Result<OCRImage, ScreenReadError> shot)
{
    if (!shot && shot.error().kind == ScreenReadError::Kind::noDisplay) {
        // The screen went away before its picture was taken: logged only, no message.
        ocrLog().error("No display found for capture");
        setCapturing(false);
        return;
    }
    if (!shot) {
        ocrLog().error("Capture failed: %s", shot.error().description.c_str());
        m_services.hud.show("Capture failed", HUDStyle::error());
        setCapturing(false);
        return;
    }
    // Shared with the overlay. capture takes its own reference before dismissOverlay drops this
    // one.
    m_shot = std::make_shared<const OCRImage>(std::move(shot).value());
    auto guard = m_lifetime.guard();
    CaptureOverlay::Callbacks callbacks;
    callbacks.onComplete = [this, guard, screen](const Rect& rect) {
        if (!guard.expired())
            capture(rect, screen);
    };
    callbacks.onCancel = [this, guard] {
        if (!guard.expired())
            dismissOverlay();
    };
    // Set before show, because the callbacks may close the overlay through dismissOverlay, which
    // only closes it while this flag is set.
    m_overlayShown = true;
    m_services.overlay.show(screen, m_shot, std::move(callbacks));
}

void OCRManager::dismissOverlay()
{
    if (m_overlayShown) {
        m_overlayShown = false;
        m_services.overlay.close();
    }
    m_shot.reset();
    setCapturing(false);
}

void OCRManager::capture(const Rect& rect, const CaptureScreen& screen)
{
    // Taken first, so the logged total also covers cropping and the wait for the worker.
    const auto selectedAt = std::chrono::steady_clock::now();
    // Copied before dismissOverlay resets m_shot, which keeps the picture alive for the crop.
    const std::shared_ptr<const OCRImage> shot = m_shot;
    dismissOverlay();
    // dismissOverlay has just reported false, so observers see false and then true again.
    setCapturing(true); // the overlay is gone; the capture goes on
    // Without a picture, recognition is given an empty image.
    OCRImage image = shot ? cropped(*shot, pixelRect(rect, screen.scale)) : OCRImage();

    OCRSettings& settings = m_services.settings;
    // Returns at once after the first probe; it only makes sure the flag is set before it is read.
    settings.probeVisionLanguagesIfNeeded();
    const OCREngine engine = settings.engine();
    const bool norwegian = settings.appleSupportsNorwegian();
    RecognitionChain& chain = m_services.chain;
    auto guard = m_lifetime.guard();
    m_services.recognition.run(
        [this, guard, &chain, image = std::move(image), engine, norwegian, selectedAt] {
            // Built on the worker thread, so its processor time is that of the recognition alone.
            const Stopwatch recognition;
            RecognitionResult result = chain.recognize(image, engine, norwegian);
            Timing timing{selectedAt, recognition.elapsed(), recognition.cpuTime()};
            // The returned work calls finish with the result, unless the manager has gone by then.
            return [this, guard, result = std::move(result), timing] {
                if (!guard.expired())
                    finish(result, timing);
            };
        });
}

void OCRManager::finish(const RecognitionResult& result, const Timing& timing)
{
    // Counts user-perceived characters, so an "e" followed by a combining accent counts as one.
    const std::size_t characters = text::graphemeCount(result.text);
    ocrLog().info("OCR result: %ld chars", static_cast<long>(characters));
    // An empty result leaves the clipboard as it was.
    if (!result.text.empty()) {
        Pasteboard& pasteboard = m_services.pasteboard;
        pasteboard.clearContents();
        // A failed write is only logged; the HUD still reports the count found.
        if (const Status written = pasteboard.setString(result.text, pasteboard_type::string); !written)
            ocrLog().error("Cannot write the text to the clipboard: %s", written.error().description.c_str());
    }
    // What bench/capture-measure.sh reads; the recognition's processor time does not depend on
    // what else the machine is doing.
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - timing.selectedAt;
    ocrLog().info(
        "Capture finished %.1f ms after the selection ended; recognition %.1f ms, %.1f ms of processor time",
        elapsed.count(), timing.recognition.count(), timing.recognitionCPU.count());

    // The notice appears at most once in a run. The result's message follows missingNoticeSeconds
    // later, and the capturing flag stays set until then, so start refuses a new capture
    // meanwhile.
    if (result.tesseractMissing && !m_warnedTesseractMissing) {
        m_warnedTesseractMissing = true;
        m_services.hud.show(tesseractMissingMessage, HUDStyle::error());
        auto guard = m_lifetime.guard();
        // The text is copied because `result` is only a reference that does not outlive this call.
        m_services.queue.postAfter(missingNoticeSeconds, [this, guard, text = result.text] {
            if (!guard.expired())
                showResult(text);
        });
        return;
    }
    showResult(result.text);
}

void OCRManager::showResult(const std::string& text)
{
    if (text.empty())
        m_services.hud.show("No text found", HUDStyle::error());
    else
        m_services.hud.show(capturedMessage(text::graphemeCount(text)), HUDStyle::notice());
    // Cleared last, after the message, and ends the capture.
    setCapturing(false);
}

} // namespace brimla
