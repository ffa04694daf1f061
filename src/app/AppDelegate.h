#pragma once

#include "history/StoreOpening.h"

#include <QObject>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace brimla {

class AIClient;
class BackgroundWorkers;
class ClipboardMonitor;
class ClipboardPickerController;
class FrontAppPaster;
class HistoryWindow;
class HotkeyManager;
class HUD;
class HistoryStore;
class Keychain;
class PickerPanel;
class QtAccessibility;
class SecretStore;
class SelectionPromptController;
class SettingsModel;
class SettingsWindow;
class XDGAutostart;
class WorkerTaskRunner;
class LastActiveApp;
class MenuBarView;
class OCRManager;
class QtMainQueue;
class QtPasteboard;
class SystemClock;
class TrayIcon;
class UserSettings;
class X11HotkeyService;
class X11TrayWatcher;
class X11Workspace;
class XKBKeyboardLayout;
class XTestKeyEventPoster;

// The application shell: creates the long-lived objects, opens the history store (setting aside
// one that cannot be opened), starts the clipboard monitor and the front-application tracker,
// shows the tray icon, registers the OCR, picker and selection-prompt shortcuts, and shuts them down
// in order at exit.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::filesystem::path storeFolder;
        std::filesystem::path settingsFile;
        std::chrono::steady_clock::time_point launchedAt = std::chrono::steady_clock::now();
        // The application's folders and settings from the XDG environment.
        static Options fromEnvironment();
    };

    // Opens the store while it is being constructed; see canRun().
    explicit AppDelegate(Options options, QObject* parent = nullptr);
    ~AppDelegate() override;

    bool hasStore() const { return m_store != nullptr; }
    // False when the old store was set aside and not even a fresh one could be opened. A store left
    // as it was (busy, no permission) is reported instead, and the application runs without history.
    bool canRun() const { return m_store || m_storeLeftAsItWas; }
    const std::string& storeError() const { return m_storeError; }
    // What opening the store did; the settings window shows the set-aside store's name.
    const StoreState& storeState() const { return m_storeState; }

    void didFinishLaunching();
    void willTerminate();
    // A second launch asked this instance to come forward.
    void anotherLaunch();
    // The shortcuts' actions, also started from outside (brimla-clipboard --picker, ...).
    // The picker's: the nine newest items, pasted into the last active application.
    void showPicker();
    // The tray icon's: drops the history window down beside the icon, or closes it when it is open.
    void toggleHistoryWindow();
    // The selection prompt's: the selected text to the AI, the answer in its place.
    void askAboutSelection();
    // From the history window's "Settings" and the tray icon's menu.
    void showSettings();
    // The OCR shortcut's: a text capture on the screen under the pointer.
    void startCapture();

    ClipboardMonitor& monitor() { return *m_monitor; }
    LastActiveApp& lastActiveApp() { return *m_lastActiveApp; }
    HotkeyManager& ocrHotkey() { return *m_ocrHotkey; }
    HotkeyManager& pickerHotkey() { return *m_pickerHotkey; }
    HotkeyManager& selectionHotkey() { return *m_selectionHotkey; }
    FrontAppPaster& paster() { return *m_paster; }
    HistoryStore* store() { return m_store.get(); }
    HUD& hud();
    TrayIcon& trayIcon() { return *m_tray; }
    // Created by the first showPicker().
    ClipboardPickerController* picker() { return m_picker.get(); }
    PickerPanel* pickerPanel() { return m_pickerPanel.get(); }
    // Created by the first toggleHistoryWindow().
    MenuBarView* menuBar() { return m_menuBar.get(); }
    HistoryWindow* historyWindow() { return m_historyWindow.get(); }
    // Created by the first showSettings().
    SettingsWindow* settingsWindow() { return m_settingsWindow.get(); }
    // Created by the first askAboutSelection().
    SelectionPromptController* selectionPrompt() { return m_selectionPrompt.get(); }
    // Text capture, made by the first startCapture().
    OCRManager* ocr();

signals:
    void quitRequested();

private:
    struct HUDParts;

    // Shows the tray icon, now or when a tray announces itself.
    void showTrayIcon();
    // What the picker's and the history window's actions use, made on first use.
    struct PickerParts;
    PickerParts& pickerParts();

    Options m_options;
    // Desktop services.
    std::unique_ptr<QtMainQueue> m_queue;
    std::unique_ptr<SystemClock> m_clock;
    std::unique_ptr<QtPasteboard> m_pasteboard;
    std::unique_ptr<X11Workspace> m_workspace;
    std::unique_ptr<XTestKeyEventPoster> m_keys;
    std::unique_ptr<UserSettings> m_settings;
    std::unique_ptr<X11HotkeyService> m_hotkeys;
    std::unique_ptr<XKBKeyboardLayout> m_keyboardLayout;
    std::unique_ptr<HUDParts> m_hud;
    // Long-lived objects. The store is declared before the monitor, which points at it: members
    // are destroyed in reverse order, so the monitor is gone before the store is.
    std::unique_ptr<HistoryStore> m_store;
    std::unique_ptr<ClipboardMonitor> m_monitor;
    std::unique_ptr<HotkeyManager> m_ocrHotkey;
    std::unique_ptr<HotkeyManager> m_pickerHotkey;
    std::unique_ptr<HotkeyManager> m_selectionHotkey;
    std::unique_ptr<LastActiveApp> m_lastActiveApp;
    std::unique_ptr<FrontAppPaster> m_paster;
    std::string m_storeError;
    StoreState m_storeState;
    bool m_storeLeftAsItWas = false;
    std::string m_historyOffMessage; // shown once launched, when there is no store
    std::unique_ptr<TrayIcon> m_tray;
    // Made on first use. Members go in reverse order: text capture first (its worker posts to the
    // main queue), then the windows and their controllers, before the workers whose results they
    // would receive (m_pickerParts: what the picker's and the history window's actions use).
    std::unique_ptr<QtAccessibility> m_accessibility;
    std::unique_ptr<XDGAutostart> m_autostart;
    // Only while the icon waits for a tray.
    std::unique_ptr<X11TrayWatcher> m_trayWatcher;
    std::unique_ptr<PickerParts> m_pickerParts;
    std::unique_ptr<SelectionPromptController> m_selectionPrompt;
    // The controller closes its window when it goes, so the window outlives it.
    std::unique_ptr<HistoryWindow> m_historyWindow;
    std::unique_ptr<MenuBarView> m_menuBar;
    std::unique_ptr<PickerPanel> m_pickerPanel;
    std::unique_ptr<ClipboardPickerController> m_picker;
    std::unique_ptr<SettingsModel> m_settingsModel;
    std::unique_ptr<SettingsWindow> m_settingsWindow;
    // Text capture: recognisers, screen, overlay and flow.
    struct OCRParts;
    std::unique_ptr<OCRParts> m_ocr;
};

} // namespace brimla
