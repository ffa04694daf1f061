#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace brimla {

class KeyboardLayout;
class SettingsModel;
class ShortcutRecorderView;

// The settings window (the view of SettingsModel): one column of sections, each control showing a
// value the model reads and handing the user's change to it. Closing the window only hides it.
class SettingsWindow final : public QWidget {
    Q_OBJECT
public:
    SettingsWindow(SettingsModel& model, const KeyboardLayout& layout);

    // Reads every value from the model again and shows the window in front.
    void present();
    // Shows what the model holds now (after a key read or a check answered).
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build(const KeyboardLayout& layout);
    void recolour();

    SettingsModel& m_model;
    QCheckBox* m_launchAtLogin = nullptr;
    QComboBox* m_historySize = nullptr;
    QWidget* m_resetNotice = nullptr;
    QLabel* m_resetNoticeText = nullptr;
    QComboBox* m_ocrEngine = nullptr;
    QLabel* m_tesseractStatus = nullptr;
    struct ShortcutRowWidgets {
        ShortcutRecorderView* recorder;
        QLabel* error;
    };
    std::vector<ShortcutRowWidgets> m_shortcutRows;
    QComboBox* m_targetLanguage = nullptr;
    QComboBox* m_secondaryLanguage = nullptr;
    QComboBox* m_provider = nullptr;
    QComboBox* m_modelChoice = nullptr;
    QFormLayout* m_aiForm = nullptr;
    QWidget* m_customModelRow = nullptr; // shown for a custom model only
    QLineEdit* m_customModel = nullptr;
    QLabel* m_keyLabel = nullptr;
    QLineEdit* m_key = nullptr;
    QLabel* m_getKey = nullptr;
    QPushButton* m_verify = nullptr;
    QLabel* m_verifyStatus = nullptr;
    QLabel* m_explanation = nullptr;
    QToolButton* m_privacyToggle = nullptr;
    QWidget* m_privacyLines = nullptr;
};

} // namespace brimla
