#pragma once

#include "base/Result.h"
#include "ocr/OCRImage.h"
#include "overlay/Geometry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brimla {

// One screen of the desktop as the capture flow sees it.
struct CaptureScreen {
    Rect frame;       // on the desktop, in device-independent pixels
    double scale = 1; // device pixels per device-independent pixel
    std::string name; // how the windowing system names it
    friend bool operator==(const CaptureScreen&, const CaptureScreen&) = default;
};

// Why there is no picture of a screen.
struct ScreenReadError {
    enum class Kind {
        noDisplay, // the screen is gone (unplugged, or the display closed): nothing to read
        failed,    // the windowing system gave no picture
    };
    Kind kind = Kind::failed;
    std::string description;
    friend bool operator==(const ScreenReadError&, const ScreenReadError&) = default;
};

// What the capture flow needs from the windowing system. Main thread only.
class ScreenReader {
public:
    virtual ~ScreenReader() = default;

    // The screens, the primary one first; empty without a display.
    virtual std::vector<CaptureScreen> screens() = 0;
    virtual Point pointerLocation() = 0;
    // Reads the whole screen as it is shown, at its pixel scale, with this application's own
    // windows taken off the screen first so that none of them is in the picture. Calls `done`
    // once, now or later on the main thread, with the picture or why there is none. Windows it
    // took off the screen come back afterwards, unless the application hid them meanwhile.
    using ReadDone = std::function<void(Result<OCRImage, ScreenReadError>)>;
    virtual void readScreen(const CaptureScreen& screen, ReadDone done) = 0;
};

// The capture overlay: covers one screen, shows it dimmed with the crosshair cursor, takes the
// keyboard, and lets the user drag a rectangle (overlay/SelectionTracker's rules). Main thread only.
class CaptureOverlay {
public:
    struct Callbacks {
        // The selection, in the overlay's coordinates (the screen's top left corner is 0, 0).
        std::function<void(const Rect&)> onComplete;
        // Escape, a click or a selection too small.
        std::function<void()> onCancel;
    };

    virtual ~CaptureOverlay() = default;

    // Shows the overlay over `screen` with `shot`, the screen's picture, under the dimming. The
    // callbacks may close the overlay.
    virtual void show(const CaptureScreen& screen, std::shared_ptr<const OCRImage> shot,
                      Callbacks callbacks) = 0;
    // Takes the overlay off the screen and gives the cursor and the keyboard back.
    virtual void close() = 0;
};

} // namespace brimla
