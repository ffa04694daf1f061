#pragma once

// The picker on the fake platform: a view that records what it is told, task runners that run
// background work only when the test says so, and the fakes of every service.

#include "adapters/fake/FakeHUD.h"
#include "adapters/fake/FakeKeyEventPoster.h"
#include "adapters/fake/FakePasteboard.h"
#include "adapters/fake/FakeWorkspace.h"
#include "adapters/fake/MemorySecretStore.h"
#include "adapters/fake/MemoryUserSettings.h"
#include "ai/AIClient.h"
#include "ai/Keychain.h"
#include "base/ManualMainQueue.h"
#include "history/ClipboardMonitor.h"
#include "history/HistoryStore.h"
#include "paste/FrontAppPaster.h"
#include "picker/ClipboardPickerController.h"
#include "platform/PasteboardTypes.h"
#include "support/AITestSupport.h"
#include "support/ManualTaskRunner.h"
#include "support/TempDir.h"

#include <map>

namespace brimla {
inline void PrintTo(const FakeHUD::Message& message, std::ostream* out)
{
    *out << "{\"" << message.text << "\", " << (message.isError ? "error" : "normal") << ", "
         << (message.autoHide ? "hides" : "stays") << "}";
}
} // namespace brimla

namespace brimla::test {

class RecordingPickerView final : public PickerView {
public:
    std::vector<picker_layout::PickerScreen> screens() override
    {
        return {{{0, 0, 1280, 1024}, {0, 24, 1280, 1000}}};
    }
    Point pointerLocation() override { return pointer; }
    void present(const PickerContent& shown, Point at, PickerEvents&) override
    {
        content = shown;
        origin = at;
        open = true;
        ++presentCount;
    }
    void setHighlightedRow(std::optional<std::size_t> index) override { highlighted = index; }
    void setChipEnabled(PickerChip chip, bool enabled) override { chips[chip] = enabled; }
    void setDetail(const std::string& text) override { detail = text; }
    void close() override { open = false; }

    Point pointer{500, 400};
    PickerContent content;
    Point origin;
    bool open = false;
    int presentCount = 0;
    std::optional<std::size_t> highlighted;
    std::map<PickerChip, bool> chips;
    std::string detail;
};

class PickerFixture {
public:
    PickerFixture()
    {
        auto opened = HistoryStore::open(home / "clipboard.store");
        EXPECT_TRUE(opened);
        store = std::move(opened).value();
        controller.setStore(store.get());
        workspace.bringToFront(editor);
        queue.runPending();
    }

    ClipboardItem textItem(const std::string& text, double age)
    {
        ClipboardItem item;
        item.id = UUID::random();
        item.textContent = text;
        item.createdAt = clock.now() - std::chrono::seconds(static_cast<int>(age));
        store->insert(item);
        (void)store->save();
        return item;
    }
    ClipboardItem imageItem(Bytes png, double age)
    {
        ClipboardItem item;
        item.id = UUID::random();
        item.contentType = ClipboardContentType::image;
        item.imageData = std::move(png);
        item.createdAt = clock.now() - std::chrono::seconds(static_cast<int>(age));
        store->insert(item);
        (void)store->save();
        return item;
    }
    // Runs conversions, AI work and what they post, then lets the paste's delays pass.
    void settle()
    {
        for (int round = 0; round < 4; ++round) {
            runner.runAll();
            queue.runPending();
        }
        queue.advance(1.0);
    }
    std::optional<std::string> clipboardText() const { return pasteboard.string(pasteboard_type::string); }
    bool pasted() const { return !keys.postedChords().empty(); }
    std::vector<FakeHUD::Message> messages() const { return hud.messages(); }

    TempDir home;
    ManualClock clock;
    ManualMainQueue queue{clock};
    FakePasteboard pasteboard;
    FakeWorkspace workspace{queue};
    FakeKeyEventPoster keys;
    FakeHUD hud;
    FrontAppPaster paster{workspace, keys, queue, hud};
    MemoryUserSettings settings;
    MemorySecretStore secrets;
    Keychain keychain{secrets};
    RecordingHTTPTransport transport;
    AIClient aiClient{transport, AIEndpoints::allAt("http://127.0.0.1:9")};
    ManualTaskRunner runner{queue};
    ClipboardMonitor monitor{{pasteboard, workspace, settings, queue, clock}};
    std::unique_ptr<HistoryStore> store;
    // Before the controller, which closes itself on it when it goes.
    RecordingPickerView view;
    ClipboardPickerController controller{
        {pasteboard, queue, clock, hud, paster, settings, keychain, aiClient, runner, runner}, &monitor};
    std::shared_ptr<FakeRunningApplication> editor =
        workspace.makeApplication({"org.gnome.TextEditor", "Text Editor", 42, ActivationPolicy::regular});
};

} // namespace brimla::test
