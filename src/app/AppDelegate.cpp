/*
 * Builds the application's services on X11 and Linux and routes tray, hotkey and launch events to
 * the features. The constructor makes the core services, opens the history store and creates the
 * tray icon. `didFinishLaunching` registers the hotkeys, starts clipboard monitoring and shows the
 * tray. The picker, history window, settings window, selection prompt and OCR are built only the
 * first time they are used. The first four share one `PickerParts` (keychain, AI client, task
 * runners). `willTerminate` stops monitoring and unregisters the hotkeys.
 */
#include "app/AppDelegate.h"

#include "adapters/linux/files/JSONFileSettings.h"
#include "adapters/linux/files/XDGAutostart.h"
#include "adapters/linux/files/XDGPaths.h"
#include "adapters/linux/ocr/TesseractLibrary.h"
#include "adapters/linux/secrets/LibsecretStore.h"
#include "adapters/x11/QtAccessibility.h"
#include "adapters/x11/QtMainQueue.h"
#include "adapters/x11/QtPasteboard.h"
#include "adapters/x11/X11HotkeyService.h"
#include "adapters/x11/X11ScreenReader.h"
#include "adapters/x11/X11TrayWatcher.h"
#include "adapters/x11/X11Workspace.h"
#include "adapters/x11/XKBKeyboardLayout.h"
#include "adapters/x11/XTestKeyEventPoster.h"
#include "ai/AIClient.h"
#include "ai/Keychain.h"
#include "app/UpdatesConfiguration.h"
#include "base/ApplicationID.h"
#include "base/BackgroundWorkers.h"
#include "base/Clock.h"
#include "base/Log.h"
#include "base/TaskRunner.h"
#include "convert/html/WebArchive.h"
#include "history/ClipboardMonitor.h"
#include "history/HistoryStore.h"
#include "history/StoreOpening.h"
#include "historywindow/MenuBarView.h"
#include "ocr/OCRManager.h"
#include "ocr/OCRSettings.h"
#include "ocr/RecognitionChain.h"
#include "ocr/TesseractTool.h"
#include "overlay/HUDController.h"
#include "paste/FrontAppPaster.h"
#include "paste/LastActiveApp.h"
#include "picker/ClipboardPickerController.h"
#include "platform/SettingKeys.h"
#include "selection/SelectionPromptController.h"
#include "settings/SettingsModel.h"
#include "shortcuts/HotkeyManager.h"
#include "shortcuts/ShortcutStore.h"
#include "ui/CaptureOverlayWindow.h"
#include "ui/HUDWindow.h"
#include "ui/HistoryWindow.h"
#include "ui/PickerPanel.h"
#include "ui/SettingsWindow.h"
#include "ui/TrayIcon.h"

#include <QEvent>
#include <QWidget>

namespace brimla {
namespace {

// Created on first use and shared by every log line in this file.
const Logger& appLog()
{
    static const Logger logger("App");
    return logger;
}

// Logs, once, how long after a request a window first painted: the figure the picker and the
// history window are measured by (bench/picker-measure.sh and bench/history-measure.sh read it).
class FirstPaintLog final : public QObject {
public:
    // Parented to the window, so it is destroyed with the window even if the window never paints.
    FirstPaintLog(QWidget* window, const char* what, std::chrono::steady_clock::time_point requestedAt)
        : QObject(window), m_what(what), m_requestedAt(requestedAt)
    {
        window->installEventFilter(this);
    }

protected:
    // Only the first paint is logged; the filter then detaches and deletes itself later. Returning
    // false lets the paint go through as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const std::chrono::duration<double, std::milli> elapsed =
                std::chrono::steady_clock::now() - m_requestedAt;
            appLog().info("%s on screen %.1f ms after it was asked for", m_what, elapsed.count());
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    const char* m_what;
    std::chrono::steady_clock::time_point m_requestedAt;
};

// What the user is told when the store was left as it was and nothing is recorded.
std::string historyOffMessage(StoreFailure failure)
{
    // The `default` branch covers every other failure with a generic message.
    switch (failure) {
    case StoreFailure::busy:
        return "History is off: the store is in use by another program";
    case StoreFailure::noAccess:
        return "History is off: no permission to open the store";
    default:
        return "History is off: the store cannot be opened";
    }
}

} // namespace

// The window is declared first, so it exists before the controller that takes a reference to it,
// and it outlives the controller when the parts are destroyed.
struct AppDelegate::HUDParts {
    HUDWindow window;
    HUDController controller;
    explicit HUDParts(MainQueue& queue) : controller(queue, window) {}
};

// `keychain` is declared after `secrets`, which it wraps. Each task runner pairs a worker pool
// with the main queue: `conversions` uses the pool owned here, and `aiWork` uses the AI client's
// pool.
struct AppDelegate::PickerParts {
    LibsecretStore secrets;
    Keychain keychain{secrets};
    AIClient aiClient;
    BackgroundWorkers conversionWorkers;
    WorkerTaskRunner conversions;
    WorkerTaskRunner aiWork;
    explicit PickerParts(MainQueue& queue)
        : conversions(conversionWorkers, queue), aiWork(aiClient.workers(), queue)
    {
    }
};

// Declared in the order they are needed, so that they go in reverse: the flow first, then the
// worker thread (which it waits for), then what the worker used.
struct AppDelegate::OCRParts {
    // `nor+eng` is Tesseract's syntax for loading the Norwegian and English models together.
    TesseractRecognizer documents{"nor+eng", TesseractRecognizer::Output::transcript};
    TesseractRecognizer classic{"eng", TesseractRecognizer::Output::lines};
    TesseractTool tool;
    RecognitionChain chain{{&documents, classic, tool}};
    // Declared before `settings`, which takes it in its constructor.
    TessdataLanguages languages;
    OCRSettings settings;
    X11ScreenReader screens;
    CaptureOverlayWindow overlay;
    BackgroundWorkers recognitionThread{1}; // the recognisers' models are used by one thread only
    WorkerTaskRunner recognition;
    OCRManager manager;
    // Members are initialised in declaration order, not in the order of this list. That is what
    // lets `manager` receive the already built `settings`, `chain` and `recognition`.
    OCRParts(MainQueue& queue, UserSettings& userSettings, Pasteboard& pasteboard, HUD& hud)
        : settings(userSettings, languages), recognition(recognitionThread, queue),
          manager({screens, overlay, pasteboard, hud, queue, settings, chain, recognition})
    {
    }
};

// Only the two paths come from the XDG locations; every other option keeps its default.
AppDelegate::Options AppDelegate::Options::fromEnvironment()
{
    Options options;
    options.storeFolder = xdg::storeFolder();
    options.settingsFile = xdg::settingsFile();
    return options;
}

// Each later initialiser dereferences earlier members (the workspace needs the queue, the key
// poster needs the workspace). This relies on the members being declared in this order in the
// class.
AppDelegate::AppDelegate(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_queue(std::make_unique<QtMainQueue>()),
      m_clock(std::make_unique<SystemClock>()), m_pasteboard(std::make_unique<QtPasteboard>()),
      m_workspace(std::make_unique<X11Workspace>(*m_queue, applicationID)),
      m_keys(std::make_unique<XTestKeyEventPoster>(*m_workspace)),
      m_settings(std::make_unique<JSONFileSettings>(m_options.settingsFile)),
      m_hotkeys(std::make_unique<X11HotkeyService>()),
      m_keyboardLayout(std::make_unique<XKBKeyboardLayout>()), m_hud(std::make_unique<HUDParts>(*m_queue))
{
    // The monitor lives in history/, below convert/, so it is handed the web-archive reader.
    m_monitor = std::make_unique<ClipboardMonitor>(
        ClipboardMonitor::Services{*m_pasteboard, *m_workspace, *m_settings, *m_queue, *m_clock},
        htmlFromWebArchive);
    // The three managers share these services. Each loader reads its shortcut from the settings
    // whenever it is called, so a changed setting is picked up on the next load.
    const HotkeyManager::Services hotkeyServices{*m_hotkeys, *m_keyboardLayout, *m_queue};
    m_ocrHotkey = std::make_unique<HotkeyManager>(hotkeyServices, HotkeyManager::ocrID, [this] {
        return ShortcutStore::load(*m_settings, setting::ocrShortcut);
    });
    m_pickerHotkey = std::make_unique<HotkeyManager>(hotkeyServices, HotkeyManager::pickerID, [this] {
        return ShortcutStore::load(*m_settings, setting::pickerShortcut);
    });
    m_selectionHotkey = std::make_unique<HotkeyManager>(hotkeyServices, HotkeyManager::selectionID, [this] {
        return ShortcutStore::load(*m_settings, setting::selectionShortcut);
    });
    m_lastActiveApp = std::make_unique<LastActiveApp>(*m_workspace, *m_queue);
    m_paster = std::make_unique<FrontAppPaster>(*m_workspace, *m_keys, *m_queue, m_hud->controller);

    // The store state is kept whether or not the store opened, and the settings window is given it
    // later.
    auto opened = openStoreSettingAside(m_options.storeFolder, *m_clock);
    m_storeState = opened.state;
    if (opened.store)
        m_store = std::move(opened.store).value();
    else
        m_storeError = opened.store.error().description;
    const std::optional<std::string>& resetBackupName = m_storeState.resetBackupName;
    if (resetBackupName) {
        appLog().error("History was reset on launch; the old store is %s in %s", resetBackupName->c_str(),
                       m_options.storeFolder.c_str());
    }
    // There are three outcomes. The store opened; or it failed for a reason that may pass and was
    // not reset, so it is left alone and a history-off message is kept; or the failure is only
    // logged.
    if (!m_store && !isUnusableStore(opened.store.error().failure) && !resetBackupName) {
        // The store may open later (once another process lets go of it, or its permissions are
        // mended): it is kept as it is, and the application runs without recording.
        m_storeLeftAsItWas = true;
        m_historyOffMessage = historyOffMessage(opened.store.error().failure);
        appLog().error("%s; it is left as it was", m_historyOffMessage.c_str());
    } else if (!m_store) {
        appLog().error("Cannot open a history store: %s", m_storeError.c_str());
    }

    // Signals are connected here, but the icon is shown only from `showTrayIcon`.
    m_tray = std::make_unique<TrayIcon>();
    connect(m_tray.get(), &TrayIcon::quitRequested, this, &AppDelegate::quitRequested);
    connect(m_tray.get(), &TrayIcon::clicked, this, &AppDelegate::toggleHistoryWindow);
    connect(m_tray.get(), &TrayIcon::settingsRequested, this, &AppDelegate::showSettings);
    // Reports the time from `launchedAt` to when the tray first showed the icon.
    connect(m_tray.get(), &TrayIcon::shown, this, [this] {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - m_options.launchedAt)
                                 .count();
        appLog().info("Tray icon shown after %lld ms", static_cast<long long>(elapsed));
    });
}

AppDelegate::~AppDelegate() = default;

// Made once, by whichever of the four features is used first, and shared by all of them
// afterwards.
AppDelegate::PickerParts& AppDelegate::pickerParts()
{
    if (!m_pickerParts)
        m_pickerParts = std::make_unique<PickerParts>(*m_queue);
    return *m_pickerParts;
}

HUD& AppDelegate::hud()
{
    return m_hud->controller;
}

void AppDelegate::didFinishLaunching()
{
    // The selection prompt's shortcut comes first, as the application is about to finish launching.
    m_selectionHotkey->onTrigger = [this] { askAboutSelection(); };
    m_selectionHotkey->registerHotkey();
    // Defaults are registered before the other two hotkeys and the monitor start, which read the
    // settings.
    registerSettingDefaults(*m_settings);
    m_lastActiveApp->start();
    // The pointer is null when no store opened; the monitor is still started.
    m_monitor->setStore(m_store.get());
    // Reloads only while the history window is open; otherwise it reads fresh data the next time
    // it opens.
    m_monitor->onStoreChanged = [this] {
        if (m_menuBar && m_menuBar->isOpen())
            m_menuBar->reload();
    };
    m_monitor->start();
    // The managers run their actions from the main queue, where a destroyed delegate cannot be
    // reached: the queue and the managers go with it.
    m_ocrHotkey->onTrigger = [this] { startCapture(); };
    m_ocrHotkey->registerHotkey();
    m_pickerHotkey->onTrigger = [this] { showPicker(); };
    m_pickerHotkey->registerHotkey();
    showTrayIcon();
    // Once launched and idle, so that the first picker opens as fast as the later ones.
    m_queue->postAfter(1.0, [] { PickerPanel::warmUp(); });
    if (updatesConfigured(buildInfoDictionary()))
        appLog().info("An update feed is configured; updates are left to the system's package manager");
    if (m_store) {
        appLog().info("Started; history store %s", m_store->file().c_str());
    } else {
        m_hud->controller.show(m_historyOffMessage, HUDStyle::error());
        appLog().info("Started without a history store");
    }
}

void AppDelegate::showPicker()
{
    const auto requestedAt = std::chrono::steady_clock::now();
    // Built on first show and kept. Its store pointer is set once and may be null.
    if (!m_picker) {
        PickerParts& parts = pickerParts();
        m_pickerPanel = std::make_unique<PickerPanel>();
        m_picker = std::make_unique<ClipboardPickerController>(
            ClipboardPickerController::Services{*m_pasteboard, *m_queue, *m_clock, m_hud->controller,
                                                *m_paster, *m_settings, parts.keychain, parts.aiClient,
                                                parts.conversions, parts.aiWork},
            m_monitor.get());
        m_picker->setStore(m_store.get());
    }
    std::vector<ClipboardItem> items;
    // The newest items first, at most `picker_layout::maxItems` of them; with no store the list
    // stays empty.
    if (m_store) {
        FetchDescriptor newest;
        newest.newestFirst = true;
        newest.limit = picker_layout::maxItems;
        if (auto fetched = m_store->fetch(newest))
            items = std::move(fetched).value(); // a failed fetch shows an empty list
    }
    appLog().info("Showing the picker with %zu items", items.size());
    // The paste target is taken now, before the picker takes focus.
    m_picker->show(*m_pickerPanel, std::move(items), m_lastActiveApp->pasteTarget());
    // Owned by the window through its Qt parent, so the bare `new` is released with it.
    if (QWidget* window = m_pickerPanel->window())
        new FirstPaintLog(window, "Picker", requestedAt);
}

void AppDelegate::toggleHistoryWindow()
{
    const auto requestedAt = std::chrono::steady_clock::now();
    // A second click on the tray closes an open history window instead of reopening it.
    if (m_menuBar && m_menuBar->isOpen()) {
        m_menuBar->closeMenu(false);
        return;
    }
    if (!m_store) {
        // When the store failed without being left alone, no message was set, so the short
        // fallback is shown.
        m_hud->controller.show(m_historyOffMessage.empty() ? "History is off" : m_historyOffMessage,
                               HUDStyle::error());
        return;
    }
    // Built only once a store exists, since the view keeps a reference to it.
    if (!m_menuBar) {
        PickerParts& parts = pickerParts();
        m_menuBar = std::make_unique<MenuBarView>(
            MenuBarView::Services{*m_pasteboard, *m_queue, *m_clock, m_hud->controller, *m_paster,
                                  *m_settings, *m_keyboardLayout, parts.keychain, parts.aiClient,
                                  parts.conversions, parts.aiWork},
            m_monitor.get(), *m_store);
        m_historyWindow = std::make_unique<HistoryWindow>(*m_menuBar);
        m_historyWindow->onCapture = [this] { startCapture(); };
        m_historyWindow->onSettings = [this] { showSettings(); };
        m_historyWindow->onQuit = [this] { emit quitRequested(); };
    }
    m_menuBar->open(*m_historyWindow, m_lastActiveApp->pasteTarget());
    appLog().info("Showing the history window with %zu items", m_menuBar->items().size());
    // Placed relative to the tray icon's geometry.
    m_historyWindow->present(m_tray->geometry());
    if (QWidget* window = m_historyWindow->window())
        new FirstPaintLog(window, "History window", requestedAt);
}

void AppDelegate::showTrayIcon()
{
    // Listen before looking, so that a tray coming up in between is not missed. Qt 6.4 chooses
    // between a StatusNotifier host on the session bus and an XEmbed tray once, when the icon is
    // made, and keeps to XEmbed when no host was there; so a tray that comes later is an XEmbed
    // tray, and its announcement is all there is to wait for.
    m_trayWatcher = std::make_unique<X11TrayWatcher>([this] {
        // The watcher is reset later from the queue, since destroying it inside its own callback
        // is not allowed.
        if (m_tray->showIfTrayAvailable())
            m_queue->post([this] { m_trayWatcher.reset(); }); // not from inside its own handler
    });
    // Checked after the watcher is made, so a tray that appears between the two steps still
    // triggers the callback.
    if (m_tray->showIfTrayAvailable()) {
        m_trayWatcher.reset();
        return;
    }
    appLog().info("Waiting for a system tray");
}

void AppDelegate::willTerminate()
{
    // Monitoring stops first, then every hotkey is unregistered, then app tracking stops.
    m_monitor->stop();
    m_ocrHotkey->unregister();
    m_pickerHotkey->unregister();
    m_selectionHotkey->unregister();
    m_lastActiveApp->stop();
    appLog().info("Stopped");
}

OCRManager* AppDelegate::ocr()
{
    // Null until the first capture has built the OCR parts.
    return m_ocr ? &m_ocr->manager : nullptr;
}

void AppDelegate::startCapture()
{
    // The recogniser models, the overlay and the recognition thread are created only on the first
    // capture.
    if (!m_ocr)
        m_ocr = std::make_unique<OCRParts>(*m_queue, *m_settings, *m_pasteboard, m_hud->controller);
    const bool running = m_ocr->manager.isCapturing();
    // A request made while a capture is running is logged as needing no action, and `start` below
    // is still called.
    appLog().info("Capture requested%s", running ? " while one is under way; nothing more to do" : "");
    // The overlay takes the keyboard, which closes the history window as any other window would
    // (its capture button starts captures too).
    if (!running && m_menuBar && m_menuBar->isOpen())
        m_menuBar->closeMenu(false);
    m_ocr->manager.start();
}

void AppDelegate::showSettings()
{
    if (!m_settingsWindow) {
        PickerParts& parts = pickerParts();
        // The autostart entry helper is made together with the settings window and kept with it.
        m_autostart = std::make_unique<XDGAutostart>(xdg::configHome());
        // Each row pairs a label with its setting and the manager that registers it, so Settings
        // can register a changed shortcut right away.
        std::vector<SettingsModel::ShortcutRow> shortcuts = {
            {"Clipboard picker", setting::pickerShortcut, m_pickerHotkey.get()},
            {"Capture text (OCR)", setting::ocrShortcut, m_ocrHotkey.get()},
            {"Ask AI about selection", setting::selectionShortcut, m_selectionHotkey.get()},
        };
        m_settingsModel = std::make_unique<SettingsModel>(
            SettingsModel::Services{*m_settings, parts.keychain, parts.aiClient, parts.aiWork, *m_autostart,
                                    *m_keyboardLayout, *m_queue},
            std::move(shortcuts), m_storeState, m_options.storeFolder);
        m_settingsWindow = std::make_unique<SettingsWindow>(*m_settingsModel, *m_keyboardLayout);
    }
    // An open history window is closed before the settings window is shown.
    if (m_menuBar && m_menuBar->isOpen())
        m_menuBar->closeMenu(false);
    appLog().info("Showing the settings window");
    m_settingsWindow->present();
}

void AppDelegate::askAboutSelection()
{
    appLog().info("Ask about selection requested");
    if (!m_selectionPrompt) {
        PickerParts& parts = pickerParts();
        // The accessibility adapter is created on first use and used only by the selection prompt.
        m_accessibility = std::make_unique<QtAccessibility>(*m_workspace);
        m_selectionPrompt = std::make_unique<SelectionPromptController>(
            SelectionPromptController::Services{*m_pasteboard, *m_accessibility, *m_workspace, *m_keys,
                                                *m_queue, m_hud->controller, *m_paster, *m_settings,
                                                parts.keychain, parts.aiClient, parts.aiWork},
            m_monitor.get());
    }
    // The prompt is built only the first time; later calls just trigger it again.
    m_selectionPrompt->trigger();
}

void AppDelegate::anotherLaunch()
{
    // Shows a notice in the running instance when the program is launched again.
    m_hud->controller.show("Brimla Clipboard is already running", HUDStyle::notice());
}

} // namespace brimla
