#pragma once
// The subtitle sheet of the player: the track list (automatic, off, the
// item's saved subtitles, the stream's own subtitle tracks captured at
// opening), the timing section with its diagnostics, the online section
// (not for live items) and the style rows with a sample. Every choice takes
// effect at once and the sheet stays open. The flow's values and actions
// come through SubtitleSheetFlow; the timing tools are the player's
// subtitle hooks.
#include "core/storage/storage_service.h"
#include "subtitles/player_sheet_state.h"
#include "subtitles/subtitle_sheet_flow.h"
#include "subtitles/subtitle_sheet_logic.h"

#include <QColor>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vexo::subs {

class SubtitleSheetState : public PlayerSheetState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the player's subtitles button")
    Q_PROPERTY(QString message READ message NOTIFY changed)
    // Track rows: {label, selected, lang}.
    Q_PROPERTY(QVariantList trackRows READ trackRows NOTIFY changed)
    Q_PROPERTY(bool noneEmbedded READ noneEmbedded NOTIFY changed)
    Q_PROPERTY(bool onlineShown READ onlineShown NOTIFY changed)
    // Style.
    Q_PROPERTY(int textSize READ textSize NOTIFY changed)
    Q_PROPERTY(int colourIndex READ colourIndex NOTIFY changed)
    Q_PROPERTY(bool darkBox READ darkBox NOTIFY changed)
    Q_PROPERTY(QVariantList palette READ palette CONSTANT)
    Q_PROPERTY(QColor textColour READ textColour NOTIFY changed)
    Q_PROPERTY(QColor boxColour READ boxColour NOTIFY changed)
    // Timing.
    Q_PROPERTY(bool correctionApplied READ correctionApplied NOTIFY changed)
    Q_PROPERTY(bool speedChanged READ speedChanged NOTIFY changed)
    Q_PROPERTY(QString delayText READ delayText NOTIFY changed)
    Q_PROPERTY(QString rateText READ rateText NOTIFY changed)
    Q_PROPERTY(bool suggestionShown READ suggestionShown NOTIFY changed)
    Q_PROPERTY(QString suggestionText READ suggestionText NOTIFY changed)
    Q_PROPERTY(bool externalLoaded READ externalLoaded NOTIFY changed)
    Q_PROPERTY(bool ratePointSet READ ratePointSet NOTIFY changed)
    Q_PROPERTY(QString ratePointText READ ratePointText NOTIFY changed)
    Q_PROPERTY(QString videoFpsText READ videoFpsText NOTIFY changed)
    Q_PROPERTY(QString subtitleFpsText READ subtitleFpsText NOTIFY changed)
    // Empty when the span line is not shown.
    Q_PROPERTY(QString spanText READ spanText NOTIFY changed)
    Q_PROPERTY(QString appliedText READ appliedText NOTIFY changed)
    // Online and saved.
    Q_PROPERTY(bool searchFinished READ searchFinished NOTIFY changed)
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    Q_PROPERTY(bool queryShown READ queryShown NOTIFY changed)
    Q_PROPERTY(QString queryText READ queryText NOTIFY changed)
    Q_PROPERTY(bool queryExact READ queryExact NOTIFY changed)
    Q_PROPERTY(QString mismatchText READ mismatchText NOTIFY changed)
    // {label, loaded, lang} per saved entry.
    Q_PROPERTY(QVariantList savedRows READ savedRows NOTIFY changed)
    // {code, name, loaded, confirmed, busy, progress, versions} per language.
    Q_PROPERTY(QVariantList languageRows READ languageRows NOTIFY changed)
    Q_PROPERTY(QString onlineNotice READ onlineNotice NOTIFY changed)
    Q_PROPERTY(bool autoHintShown READ autoHintShown NOTIFY changed)
    Q_PROPERTY(QString noResultText READ noResultText NOTIFY changed)
public:
    SubtitleSheetState(PlayerScreenState* page, PlayerSubtitleHooks* tools, SubtitleSheetFlow* flow,
        StorageService* storage);
    static QUrl view() { return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Subtitles/qml/SubtitleSheet.qml")); }

    QString message() const { return m_flow->sheetMessage(); }
    QVariantList trackRows() const;
    bool noneEmbedded() const { return m_tracks.isEmpty() && m_flow->savedSubtitles().isEmpty(); }
    bool onlineShown() const { return page() && !page()->isLiveItem(); }
    const QList<EngineTrack>& capturedTracks() const { return m_tracks; }
    // External text set, active, and the engine's track is not "no".
    bool externalSubtitleShowing() const;

    int textSize() const;
    int colourIndex() const;
    bool darkBox() const;
    QVariantList palette() const;
    QColor textColour() const;
    QColor boxColour() const;

    bool correctionApplied() const;
    bool speedChanged() const;
    QString delayText() const;
    QString rateText() const;
    bool suggestionShown() const { return m_flow->suggestedRate().has_value(); }
    QString suggestionText() const;
    bool externalLoaded() const;
    bool ratePointSet() const { return m_flow->firstRatePoint().has_value(); }
    QString ratePointText() const;
    QString videoFpsText() const;
    QString subtitleFpsText() const;
    QString spanText() const;
    QString appliedText() const;

    bool searchFinished() const { return m_flow->onlineLanguages().has_value(); }
    bool searching() const { return m_flow->searchingOnline(); }
    bool queryShown() const { return m_flow->lastSubtitleQuery().has_value(); }
    QString queryText() const;
    bool queryExact() const;
    QString mismatchText() const { return m_flow->timingMismatchText(); }
    QVariantList savedRows() const;
    QVariantList languageRows() const;
    QString onlineNotice() const { return m_flow->onlineNotice(); }
    bool autoHintShown() const;
    QString noResultText() const;

    // Track rows in order: 0 automatic, 1 off, then saved, then embedded.
    Q_INVOKABLE void chooseTrack(int row);
    Q_INVOKABLE void sizeDown() { setSize(pageSize() - kSubtitleSizeStep); }
    Q_INVOKABLE void sizeUp() { setSize(pageSize() + kSubtitleSizeStep); }
    Q_INVOKABLE void chooseColour(int index);
    Q_INVOKABLE void setDarkBox(bool on);
    Q_INVOKABLE void toggleDarkBox() { setDarkBox(!darkBox()); }
    // Closes the sheet and starts the position-adjust mode; focus then goes
    // to the lift-plus button once the mode shows.
    Q_INVOKABLE void adjustPosition();
    // Delay chip i (0..5): -10, -1, -0.25, +0.25, +1, +10 seconds.
    Q_INVOKABLE void delayStep(int chip);
    Q_INVOKABLE void resetTiming();
    Q_INVOKABLE void syncNow();
    Q_INVOKABLE void applySuggestedRate();
    Q_INVOKABLE void markRatePoint();
    Q_INVOKABLE void search();
    Q_INVOKABLE void refreshSearch();
    Q_INVOKABLE void pickLanguage(const QString& code);
    // The long press and the versions button; only when the language has
    // several versions and no auto pick or download runs.
    Q_INVOKABLE void openVersions(const QString& code);
    Q_INVOKABLE void pickSaved(int index);
    Q_INVOKABLE void deleteSaved(int index);

    // The sheet's Up/Down rows and the end stops of the size and colour rows.
    KeyResult handleSubtitleSheetKey(QKeyEvent& e);
    std::optional<SubSheetRow> focusedSheetRow() const;
    FocusNode* sheetRowFocusNode(SubSheetRow row) const;

protected:
    KeyResult handleSheetKey(QKeyEvent& e) override;

private:
    double pageSize() const;
    void setSize(double size);
    void afterAction();
    QList<SubtitleOption> versionsOf(const QString& code) const;
    bool languageBusy(const QString& code) const;
    bool onlineBusy() const;
    PlayerSubtitleHooks* m_tools;
    SubtitleSheetFlow* m_flow;
    StorageService* m_storage;
    QList<EngineTrack> m_tracks;
};

} // namespace vexo::subs
