#pragma once
// The settings page (home section 8): fifteen tiles in a grid whose column
// count follows the width, and the actions behind them. What belongs to the
// home screen (switching section, the account panel, the update dialog, the
// home's rebuild) is asked for through signals; the page's own dialogs and
// pages are shown through the root view.
#include "catalogue/classify/category_classification.h"
#include "catalogue/content/content_states.h"
#include "core/focus/focus_node.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace vexo {

class MotionState;
class ParentalDialogs;
class ParentalGate;
class RootState;
class StorageService;

// One tile.
struct SettingsEntry {
    QString title; // translated
    QString icon; // a name the tile's QML draws
    QRgb accent = 0;
    std::function<void()> onTap;
    bool showBadge = false;
};

class SettingsPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY entriesChanged)
    // [{title, icon, accent, showBadge}] in tile order.
    Q_PROPERTY(QVariantList entries READ entryList NOTIFY entriesChanged)
    // Set by the home screen from its update service's latest record.
    Q_PROPERTY(bool updateAvailable READ updateAvailable WRITE setUpdateAvailable NOTIFY entriesChanged)
    // The installed version text; empty leaves the about text without it.
    Q_PROPERTY(QString appVersion READ appVersion WRITE setAppVersion NOTIFY entriesChanged)
    // The home's "firstContent" node, given to the first tile.
    Q_PROPERTY(vexo::FocusNode* firstNode READ firstNode WRITE setFirstNode NOTIFY firstNodeChanged)
public:
    // What the page uses; nullptr or empty: the process instances.
    struct Services {
        StorageService* storage = nullptr;
        ParentalGate* gate = nullptr;
        MotionState* motion = nullptr;
        RootState* root = nullptr;
        ParentalDialogs* parental = nullptr;
        std::function<ContentState()> content;
        // The home screen's country guesses per section kind, if any.
        std::function<std::optional<InferredCountryCodes>(const QString& section)> inferredCountries;
    };

    explicit SettingsPageState(QObject* parent = nullptr);
    explicit SettingsPageState(Services services, QObject* parent = nullptr);
    ~SettingsPageState() override;

    static QUrl pageUrl() { return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Library/qml/SettingsPage.qml")); }
    // More than 1100 wide: 4 columns; more than 760: 3; else 2.
    static int columnsFor(double width);
    Q_INVOKABLE int columns(double width) const { return columnsFor(width); }

    QString title() const;
    std::vector<SettingsEntry> entries() const;
    QVariantList entryList() const;
    bool updateAvailable() const { return m_updateAvailable; }
    void setUpdateAvailable(bool available);
    QString appVersion() const { return m_appVersion; }
    void setAppVersion(const QString& version);
    FocusNode* firstNode() const { return m_firstNode; }
    void setFirstNode(FocusNode* node);
    QString aboutText() const;

    // Runs the tile's action.
    Q_INVOKABLE void activate(int index);

    QCoro::Task<void> clearWatchProgress(QString kind);
    QCoro::Task<void> clearRecentlyWatched();
    QCoro::Task<void> openHideCategoriesPage(QString section, QString sectionTitle);
    QCoro::Task<void> chooseMotionSetting();
    QCoro::Task<void> openSubtitleStyleDialog();
    QCoro::Task<void> openParentalControlDialog();
    Q_INVOKABLE void openLanguageScreen();
    // The language screen's back: its page goes.
    Q_INVOKABLE void closeLanguageScreen();

signals:
    void entriesChanged();
    void firstNodeChanged();
    // For the home screen.
    void sectionRequested(int section);
    void accountPanelRequested();
    void updateDialogRequested();
    // The home rebuilds (browsing filters the hidden categories again).
    void homeRebuildRequested();

private:
    StorageService& storage() const;
    ParentalGate& gate() const;
    MotionState& motion() const;
    RootState* root() const;
    ParentalDialogs& parental();
    // Store writes before the store is ready cannot happen: init first.
    bool storeReady();

    Services m_services;
    ParentalDialogs* m_ownParental = nullptr;
    bool m_updateAvailable = false;
    QString m_appVersion;
    QPointer<FocusNode> m_firstNode;
};

} // namespace vexo
