/*
 * Builds a scrolling settings form once and keeps it in step with SettingsModel. Each control
 * writes through to the model in its handler, and refresh() reads every value back into the
 * controls. The model's onChange also calls refresh, so changes the model reports on its own show
 * up without user action. refresh sets values under QSignalBlocker so that these programmatic
 * updates do not fire the handlers back into the model. recolour() runs at the end of each refresh
 * and on palette changes, finding the secondary, error and status labels by object name.
 */
#include "ui/SettingsWindow.h"

#include "adapters/x11/X11WindowHints.h"
#include "ai/AIProvider.h"
#include "ai/TranslationConfig.h"
#include "settings/SettingsModel.h"
#include "ui/ClearShortcutButton.h"
#include "ui/Glyphs.h"
#include "ui/Palette.h"
#include "ui/ShortcutRecorderView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace brimla {
namespace {

// Item data for the "Custom…" model entry. It is stored as an int while preset entries carry
// string ids, which lets the model handler tell them apart by type.
constexpr int customModelIndexData = -1;

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(11);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QLabel* wrapped(const QString& text, QWidget* parent, double pointSize = 9.5)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(pointSize);
    label->setFont(font);
    return label;
}

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// True only when the box holds exactly the choices' values in the same order; labels are not
// compared. An empty box with no choices counts as matching.
bool listsChoices(const QComboBox& box, const std::vector<SettingsModel::HistorySize>& choices)
{
    if (box.count() != static_cast<int>(choices.size()))
        return false;
    for (int index = 0; index < box.count(); ++index)
        if (box.itemData(index).toLongLong() != choices[static_cast<std::size_t>(index)].value)
            return false;
    return true;
}

} // namespace

SettingsWindow::SettingsWindow(SettingsModel& model, const KeyboardLayout& layout)
    : QWidget(nullptr, Qt::Window), m_model(model)
{
    setWindowTitle(QStringLiteral("Brimla Clipboard Settings"));
    resize(540, 720);
    build(layout);
    // Assigned once the controls exist, since refresh() dereferences every one of them.
    m_model.onChange = [this] { refresh(); };
}

void SettingsWindow::build(const KeyboardLayout& layout)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    scroll->setWidget(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);

    // General.
    m_launchAtLogin = new QCheckBox(QStringLiteral("Launch at login"), page);
    // toggled also fires on programmatic changes, which is why refresh sets the box under a signal
    // blocker.
    connect(m_launchAtLogin, &QCheckBox::toggled, this, [this](bool on) {
        m_model.setLaunchAtLogin(on);
        refresh();
    });
    column->addWidget(m_launchAtLogin);
    auto* general = new QFormLayout;
    m_historySize = new QComboBox(page); // filled by refresh(): a stored size may join the choices
    m_historySize->setObjectName(QStringLiteral("historySize"));
    // activated fires only on a user's choice. The item data carries the size as a qlonglong, the
    // same type refresh searches with.
    connect(m_historySize, &QComboBox::activated, this, [this](int index) {
        m_model.setMaxItems(m_historySize->itemData(index).toLongLong());
        refresh();
    });
    general->addRow(QStringLiteral("History size"), m_historySize);
    column->addLayout(general);

    // The notice row is shown or hidden by refresh, depending on whether the model has a reset
    // notice.
    m_resetNotice = new QWidget(page);
    auto* notice = new QHBoxLayout(m_resetNotice);
    notice->setContentsMargins(0, 0, 0, 0);
    auto* warning = new QLabel(m_resetNotice);
    // The object name lets recolour find this label and paint the warning glyph in the current
    // destructive colour.
    warning->setObjectName(QStringLiteral("warningGlyph"));
    warning->setFixedSize(16, 16);
    notice->addWidget(warning, 0, Qt::AlignTop);
    m_resetNoticeText = wrapped(QString(), m_resetNotice);
    notice->addWidget(m_resetNoticeText, 1);
    column->addWidget(m_resetNotice);

    // Text capture.
    auto* capture = new QFormLayout;
    m_ocrEngine = new QComboBox(page);
    for (const auto& choice : SettingsModel::ocrChoices())
        m_ocrEngine->addItem(fromStd(choice.label), static_cast<int>(choice.engine));
    connect(m_ocrEngine, &QComboBox::activated, this, [this](int index) {
        m_model.setOCREngine(static_cast<OCREngine>(m_ocrEngine->itemData(index).toInt()));
    });
    capture->addRow(QStringLiteral("OCR engine"), m_ocrEngine);
    auto* caption = wrapped(fromStd(SettingsModel::ocrCaption()), page, 9);
    caption->setObjectName(QStringLiteral("secondary"));
    capture->addRow(QString(), caption);
    m_tesseractStatus = wrapped(QString(), page, 9);
    m_tesseractStatus->setObjectName(QStringLiteral("secondary"));
    m_tesseractStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    capture->addRow(QString(), m_tesseractStatus);
    column->addLayout(capture);

    // Shortcuts.
    column->addSpacing(6);
    column->addWidget(heading(QStringLiteral("Shortcuts"), page));
    auto* shortcuts = new QFormLayout;
    // Each shortcut row gets a recorder, a clear button and an error label. The captured row index
    // is the model's row index, and m_shortcutRows is filled in the same order, so refresh can
    // address both by one index.
    for (std::size_t row = 0; row < m_model.shortcutRows().size(); ++row) {
        auto* cell = new QWidget(page);
        auto* line = new QHBoxLayout(cell);
        line->setContentsMargins(0, 0, 0, 0);
        auto* recorder = new ShortcutRecorderView(layout, cell);
        // Fixing the recorder to its size hint leaves the stretch to the error label.
        recorder->setFixedSize(recorder->sizeHint());
        recorder->setOnChanged([this, row](const StoredShortcut& shortcut) {
            m_model.setShortcut(row, shortcut);
            refresh();
        });
        line->addWidget(recorder);
        auto* clear = new ClearShortcutButton(cell);
        clear->setToolTip(QStringLiteral("Clear shortcut"));
        connect(clear, &ClearShortcutButton::clicked, this, [this, row] {
            m_model.setShortcut(row, StoredShortcut::unset());
            refresh();
        });
        line->addWidget(clear);
        auto* error = wrapped(QString(), cell, 9);
        error->setObjectName(QStringLiteral("shortcutError"));
        line->addWidget(error, 1);
        shortcuts->addRow(fromStd(m_model.shortcutRows()[row].label), cell);
        m_shortcutRows.push_back({recorder, error});
    }
    column->addLayout(shortcuts);

    // Translation.
    column->addSpacing(6);
    column->addWidget(heading(QStringLiteral("Translation"), page));
    auto* translation = new QFormLayout;
    m_targetLanguage = new QComboBox(page);
    m_secondaryLanguage = new QComboBox(page);
    // Both boxes list the same languages without item data, so selection works by text, both in
    // the handlers and in refresh's setCurrentText.
    for (const std::string& language : TranslationConfig::supportedLanguages()) {
        m_targetLanguage->addItem(fromStd(language));
        m_secondaryLanguage->addItem(fromStd(language));
    }
    connect(m_targetLanguage, &QComboBox::activated, this,
            [this](int) { m_model.setTargetLanguage(m_targetLanguage->currentText().toStdString()); });
    connect(m_secondaryLanguage, &QComboBox::activated, this,
            [this](int) { m_model.setSecondaryLanguage(m_secondaryLanguage->currentText().toStdString()); });
    translation->addRow(QStringLiteral("Translate into (\u2325)"), m_targetLanguage);
    translation->addRow(QStringLiteral("Second language (\u2325\u21e7)"), m_secondaryLanguage);
    column->addLayout(translation);

    // AI.
    column->addSpacing(6);
    column->addWidget(heading(QStringLiteral("AI"), page));
    auto* ai = new QFormLayout;
    m_aiForm = ai;
    m_provider = new QComboBox(page);
    // The provider enum is stored as int item data and looked up with findData in refresh.
    for (const AIProvider provider : allAIProviders())
        m_provider->addItem(
            QString::fromUtf8(displayName(provider).data(), static_cast<int>(displayName(provider).size())),
            static_cast<int>(provider));
    connect(m_provider, &QComboBox::activated, this, [this](int index) {
        m_model.setProvider(static_cast<AIProvider>(m_provider->itemData(index).toInt()));
        refresh();
    });
    ai->addRow(QStringLiteral("Provider"), m_provider);
    m_modelChoice = new QComboBox(page);
    connect(m_modelChoice, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_modelChoice->itemData(index);
        // Both checks are needed: a preset whose string id is "-1" would also give toInt() == -1,
        // but its type is QString, so it still goes to chooseModel.
        if (id.toInt() == customModelIndexData && id.typeId() == QMetaType::Int)
            m_model.chooseCustomModel();
        else
            m_model.chooseModel(id.toString().toStdString());
        refresh();
    });
    ai->addRow(QStringLiteral("Model"), m_modelChoice);
    m_customModelRow = new QWidget(page);
    auto* customLine = new QHBoxLayout(m_customModelRow);
    customLine->setContentsMargins(0, 0, 0, 0);
    m_customModel = new QLineEdit(m_customModelRow);
    m_customModel->setPlaceholderText(QStringLiteral("Model id"));
    connect(m_customModel, &QLineEdit::editingFinished, this,
            [this] { m_model.setCustomModel(m_customModel->text().trimmed().toStdString()); });
    customLine->addWidget(m_customModel);
    ai->addRow(QStringLiteral("Model id"), m_customModelRow);
    m_keyLabel = new QLabel(page);
    m_key = new QLineEdit(page);
    m_key->setObjectName(QStringLiteral("apiKey"));
    m_key->setEchoMode(QLineEdit::Password);
    connect(m_key, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also fires when focus leaves without an edit; the comparison keeps an
        // unchanged key from being written again.
        if (m_key->text().toStdString() != m_model.apiKey())
            m_model.setAPIKey(m_key->text().toStdString());
    });
    ai->addRow(m_keyLabel, m_key);
    auto* verifyRow = new QWidget(page);
    auto* verifyLine = new QHBoxLayout(verifyRow);
    verifyLine->setContentsMargins(0, 0, 0, 0);
    m_getKey = new QLabel(verifyRow);
    // The link opens in the external browser; refresh sets its target to the current provider's
    // console.
    m_getKey->setOpenExternalLinks(true);
    m_getKey->setTextFormat(Qt::RichText);
    verifyLine->addWidget(m_getKey);
    m_verify = new QPushButton(QStringLiteral("Verify"), verifyRow);
    connect(m_verify, &QPushButton::clicked, this, [this] {
        m_model.runVerify();
        refresh();
    });
    verifyLine->addWidget(m_verify);
    m_verifyStatus = wrapped(QString(), verifyRow, 9);
    verifyLine->addWidget(m_verifyStatus, 1);
    ai->addRow(QString(), verifyRow);
    column->addLayout(ai);

    m_explanation = wrapped(QString(), page, 9);
    m_explanation->setObjectName(QStringLiteral("secondary"));
    column->addWidget(m_explanation);

    // Privacy, folded until asked for.
    m_privacyToggle = new QToolButton(page);
    m_privacyToggle->setText(QStringLiteral("Your clipboard stays yours"));
    m_privacyToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_privacyToggle->setArrowType(Qt::RightArrow);
    m_privacyToggle->setAutoRaise(true);
    m_privacyToggle->setCheckable(true);
    column->addWidget(m_privacyToggle);
    m_privacyLines = new QWidget(page);
    auto* lines = new QVBoxLayout(m_privacyLines);
    lines->setContentsMargins(18, 0, 0, 0);
    for (const std::string& line : m_model.privacyLines())
        lines->addWidget(wrapped(QStringLiteral("\u2022 ") + fromStd(line), m_privacyLines, 9));
    // Folded at start; the toggle's handler flips both the arrow and this visibility.
    m_privacyLines->hide();
    connect(m_privacyToggle, &QToolButton::toggled, this, [this](bool open) {
        m_privacyToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_privacyLines->setVisible(open);
    });
    column->addWidget(m_privacyLines);

    column->addStretch();
    // One line: the version, then the link; neither wraps.
    auto* versionRow = new QHBoxLayout;
    versionRow->setSpacing(12);
    auto* version = wrapped(fromStd(SettingsModel::versionLine()), page, 9);
    version->setWordWrap(false);
    version->setObjectName(QStringLiteral("secondary"));
    versionRow->addWidget(version);
    if (const std::optional<std::string> homepage = m_model.homepageLink()) {
        // The address is escaped because it is used as both href and text inside rich text, where
        // a quote or an ampersand would break the anchor.
        const QString address = fromStd(*homepage).toHtmlEscaped();
        auto* link = wrapped(QStringLiteral("<a href=\"%1\">%1</a>").arg(address), page, 9);
        link->setWordWrap(false);
        link->setObjectName(QStringLiteral("homepageLink"));
        link->setTextFormat(Qt::RichText);
        link->setOpenExternalLinks(true);
        versionRow->addWidget(link);
    }
    versionRow->addStretch();
    column->addLayout(versionRow);
}

void SettingsWindow::present()
{
    // The model is refreshed first so that everything read back below is current.
    m_model.refresh();
    // Looked up as the window opens: the tool is looked for on disk, which a refresh after every
    // answer of the model need not repeat.
    m_tesseractStatus->setText(fromStd(SettingsModel::tesseractStatus()));
    refresh();
    show();
    raise();
    activateWindow();
}

void SettingsWindow::refresh()
{
    {
        const QSignalBlocker blocker(m_launchAtLogin);
        m_launchAtLogin->setChecked(m_model.launchAtLogin());
    }
    {
        const QSignalBlocker blocker(m_historySize);
        const std::vector<SettingsModel::HistorySize> choices = m_model.historySizeChoices();
        if (!listsChoices(*m_historySize, choices)) { // rebuilt only when changed: a popup may be open
            m_historySize->clear();
            for (const auto& size : choices)
                m_historySize->addItem(fromStd(size.label), QVariant::fromValue<qlonglong>(size.value));
        }
        // findData gives -1 when the stored size is not listed, which leaves the box with no
        // selection.
        m_historySize->setCurrentIndex(
            m_historySize->findData(QVariant::fromValue<qlonglong>(m_model.maxItems())));
    }
    const std::optional<std::string> notice = m_model.storeResetNotice();
    m_resetNotice->setVisible(notice.has_value());
    // The text is cleared whenever the notice is hidden, so a stale notice cannot reappear.
    m_resetNoticeText->setText(notice ? fromStd(*notice) : QString());

    {
        const QSignalBlocker blocker(m_ocrEngine);
        m_ocrEngine->setCurrentIndex(m_ocrEngine->findData(static_cast<int>(m_model.ocrEngine())));
    }

    for (std::size_t row = 0; row < m_shortcutRows.size(); ++row) {
        m_shortcutRows[row].recorder->setShortcut(m_model.shortcut(row));
        const std::optional<std::string> error = m_model.shortcutError(row);
        // A row with an error is shown as not in effect, with the error beside it; the text is
        // cleared when there is none.
        m_shortcutRows[row].recorder->setInEffect(!error);
        m_shortcutRows[row].error->setText(error ? fromStd(*error) : QString());
    }
    {
        const QSignalBlocker target(m_targetLanguage), secondary(m_secondaryLanguage);
        // setCurrentText selects the item with matching text; a language that is not listed leaves
        // the selection as it was.
        m_targetLanguage->setCurrentText(fromStd(m_model.targetLanguage()));
        m_secondaryLanguage->setCurrentText(fromStd(m_model.secondaryLanguage()));
    }

    const AIProvider provider = m_model.provider();
    {
        const QSignalBlocker blocker(m_provider);
        m_provider->setCurrentIndex(m_provider->findData(static_cast<int>(provider)));
    }
    {
        const QSignalBlocker blocker(m_modelChoice);
        // The model list depends on the provider, so it is rebuilt on every refresh; the blocker
        // keeps the clear and the adds from emitting signals.
        m_modelChoice->clear();
        for (const AIModelPreset& preset : presets(provider))
            m_modelChoice->addItem(
                QString::fromUtf8(preset.label.data(), static_cast<int>(preset.label.size())),
                QString::fromUtf8(preset.id.data(), static_cast<int>(preset.id.size())));
        m_modelChoice->addItem(QStringLiteral("Custom\u2026"), customModelIndexData);
        const QString current = fromStd(m_model.model());
        // Custom mode skips the lookup. An id not found among the presets also falls to the last
        // entry, "Custom…", so a model id outside the list still shows as custom.
        const int preset = m_model.useCustomModel() ? -1 : m_modelChoice->findData(current);
        m_modelChoice->setCurrentIndex(preset >= 0 ? preset : m_modelChoice->count() - 1);
        // The model-id row is visible only in custom mode.
        m_aiForm->setRowVisible(m_customModelRow, m_model.useCustomModel());
        // Left alone while the user is typing, so a refresh mid-edit does not overwrite their
        // input; the same rule guards the key field below.
        if (!m_customModel->hasFocus())
            m_customModel->setText(m_model.useCustomModel() ? current : QString());
    }
    m_keyLabel->setText(fromStd(m_model.apiKeyLabel()));
    if (!m_key->hasFocus())
        m_key->setText(fromStd(m_model.apiKey()));
    m_key->setPlaceholderText(m_model.isLoadingKey() ? QStringLiteral("Reading the keyring\u2026")
                                                     : QString());
    const std::string_view console = consoleURL(provider);
    m_getKey->setText(QStringLiteral("<a href=\"%1\">Get a key</a>")
                          .arg(QString::fromUtf8(console.data(), static_cast<int>(console.size()))));

    using Verify = SettingsModel::VerifyState;
    // Disabled while a check is running, so a second one cannot be started on top of it.
    m_verify->setEnabled(m_model.verifyState() != Verify::running);
    switch (m_model.verifyState()) {
    case Verify::idle:
        m_verifyStatus->setText(QString());
        break;
    case Verify::running:
        m_verifyStatus->setText(QStringLiteral("Checking\u2026"));
        break;
    case Verify::succeeded:
        m_verifyStatus->setText(QStringLiteral("\u2713 ") + fromStd(m_model.verifyMessage()));
        break;
    case Verify::failed:
        m_verifyStatus->setText(QStringLiteral("\u26a0 ") + fromStd(m_model.verifyMessage()));
        break;
    }
    m_explanation->setText(fromStd(m_model.explanation()));
    recolour();
}

void SettingsWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs on every show, after the base handler, applying the desktop and taskbar hints through
    // the native window id.
    keepOnAllDesktopsOutOfTaskbar(winId());
}

void SettingsWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A palette change can arrive before build has created the labels. m_explanation is created
    // after m_verifyStatus, so once it exists recolour has every label it touches.
    if (event->type() == QEvent::PaletteChange && m_explanation)
        recolour();
}

void SettingsWindow::recolour()
{
    const QPalette& appearance = palette();
    QColor secondary = appearance.color(QPalette::WindowText);
    secondary.setAlphaF(0.6f);
    // Every label built with the object name "secondary" gets the window text colour at 60% alpha,
    // including those inside form rows.
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("secondary")))
        setTextColour(*label, secondary);
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("shortcutError")))
        setTextColour(*label, Palette::destructiveText().resolve(appearance));
    if (auto* warning = findChild<QLabel*>(QStringLiteral("warningGlyph")))
        warning->setPixmap(
            glyphIcon(Glyph::warning, Palette::destructiveText().resolve(appearance), 16).pixmap(16, 16));
    // A failed check uses the destructive colour; every other state uses the colour given by
    // Palette::dyn.
    const Palette::Dynamic verifyColour = m_model.verifyState() == SettingsModel::VerifyState::failed
                                              ? Palette::destructiveText()
                                              : Palette::dyn(0x3ECC98, 0x077351, 1.0);
    setTextColour(*m_verifyStatus, verifyColour.resolve(appearance));
}

} // namespace brimla
