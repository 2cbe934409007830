/*
 * Lets the sheet work with one PlayerSubtitles through an interface, so the overrides here all end
 * in calls on m_flow. Values are read at the moment of the call and not cached, so the sheet gets
 * new ones by reading again after a change signal. Several actions start coroutines whose tasks
 * are dropped here; their outcome arrives later through those signals, not through a return value.
 */
#pragma once
// The subtitle sheet's view of the player's online subtitle flow: the
// values and actions of PlayerSubtitles through SubtitleSheetFlow.
#include "subtitles/player_subtitles.h"
#include "subtitles/subtitle_sheet_flow.h"

namespace vexo::subs {

// Holds a plain reference, so the PlayerSubtitles must outlive it. PlayerSubtitles::sheetFlow
// creates one on first use and keeps it for later sheets.
class PlayerSheetFlow : public SubtitleSheetFlow {
public:
    explicit PlayerSheetFlow(PlayerSubtitles& flow)
        : m_flow(flow)
    {
    }

    bool externalSubtitleActive() const override { return m_flow.externalSubtitleActive(); }
    // No text and an empty text look the same to the caller; externalSubtitleActive tells
    // separately whether a subtitle is on.
    QString externalSubtitleText() const override
    {
        return m_flow.externalSubtitleText().value_or(QString());
    }
    QString loadedLang() const override { return m_flow.loadedLangText(); }
    QString loadedVariantKey() const override { return m_flow.loadedVariantKey(); }
    std::optional<QString> loadedReleaseName() const override;
    std::optional<std::chrono::microseconds> firstRatePoint() const override;
    std::optional<double> suggestedRate() const override { return m_flow.suggestedRate(); }
    QList<CachedSubtitle> savedSubtitles() const override { return m_flow.savedSubtitles(); }
    QString sheetMessage() const override { return m_flow.sheetMessage(); }
    std::optional<SubtitleQuery> lastSubtitleQuery() const override { return m_flow.lastSubtitleQuery(); }
    std::optional<QList<OnlineLanguage>> onlineLanguages() const override;
    QList<SubtitleOption> onlineOptions() const override { return m_flow.onlineOptions(); }
    bool searchingOnline() const override { return m_flow.searchingOnline(); }
    QString onlineError() const override { return m_flow.onlineError(); }
    QString onlineNotice() const override { return m_flow.onlineNotice(); }
    QString timingMismatchText() const override { return m_flow.timingMismatchTextValue(); }
    QString downloadingRef() const override { return m_flow.downloadingRefText(); }
    QString autoPickLang() const override { return m_flow.autoPickLangText(); }
    int autoPickTotal() const override { return m_flow.autoPickTotal(); }
    int autoPickTry() const override { return m_flow.autoPickTry(); }

    void dropExternalSubtitle() override { m_flow.dropExternalSubtitle(); }
    void pickSavedSubtitle(const CachedSubtitle& entry, bool announce) override;
    void deleteSavedSubtitle(const CachedSubtitle& entry) override;
    void resetSubtitleTiming() override;
    void setSubtitleSpeed(double speed) override;
    void searchSubtitlesOnline() override { m_flow.searchOnline(); }
    void refreshOnlineSearch() override { m_flow.refreshOnlineSearch(); }
    void autoPickSubtitle(const QString& lang) override { m_flow.autoPick(lang); }
    void openReleasePicker(const QString& lang) override { m_flow.openReleasePicker(lang); }
    bool setDarkBox(bool on) override;
    // Asks the open sheet to close before the adjust mode starts, so the caller must expect to be
    // dismissed during this call.
    void startPositionAdjust() override { m_flow.startPositionAdjustFromSheet(); }
    // The flag set here sends player messages to the sheet instead of the video, so an open needs
    // its matching close.
    void subtitleSheetOpened() override { m_flow.sheetOpened(); }
    void subtitleSheetClosed() override { m_flow.sheetClosed(); }

private:
    PlayerSubtitles& m_flow;
};

} // namespace vexo::subs
