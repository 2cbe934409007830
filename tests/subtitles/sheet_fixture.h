/*
 * Getters of the scripted flow hand back whatever the test wrote into its public fields, while its
 * actions append a line of text to a call list. A few actions also change those fields or the
 * page's subtitle delay and speed. The recording subtitle side keeps a call list of its own and
 * reads the flow's adjust flag through a pointer. These pointers are raw and may be null, so the
 * test owns the objects and connects them itself. The free functions build the film and track
 * values fed to the page and engine.
 */
#pragma once
// A player page over a fake engine with the subtitle side attached, and a
// scripted subtitle flow: what the subtitle and audio sheet tests and their
// screenshots start from.
#include "player/fake_engine.h"
#include "player/player_screen.h"
#include "player/player_test_timings.h"
#include "subtitles/player_subtitles.h"
#include "subtitles/subtitle_sheet_flow.h"

#include <QStringList>

namespace vexo::test {

// The flow's values as the test sets them, and every action it was asked for.
class ScriptedFlow : public subs::SubtitleSheetFlow {
public:
    // One entry per action, in call order and with its arguments in the text, such as "delete v1",
    // so a test can compare the whole list.
    QStringList calls;
    // Not owned. While it is null, the timing actions are recorded but move no delay or speed.
    PlayerScreenState* page = nullptr;
    bool active = false;
    QString text;
    QString lang;
    QString variant;
    std::optional<QString> release;
    std::optional<std::chrono::microseconds> ratePoint;
    std::optional<double> suggestion;
    QList<subs::CachedSubtitle> saved;
    QString message;
    std::optional<subs::SubtitleQuery> query;
    std::optional<QList<subs::OnlineLanguage>> languages;
    QList<subs::SubtitleOption> options;
    bool searching = false;
    QString error;
    QString notice;
    QString downloading;
    QString autoLang;
    int autoTotal = 0;
    int autoTry = 0;
    bool adjustOn = false;

    bool externalSubtitleActive() const override { return active; }
    QString externalSubtitleText() const override { return text; }
    QString loadedLang() const override { return lang; }
    QString loadedVariantKey() const override { return variant; }
    std::optional<QString> loadedReleaseName() const override { return release; }
    std::optional<std::chrono::microseconds> firstRatePoint() const override { return ratePoint; }
    std::optional<double> suggestedRate() const override { return suggestion; }
    QList<subs::CachedSubtitle> savedSubtitles() const override { return saved; }
    QString sheetMessage() const override { return message; }
    std::optional<subs::SubtitleQuery> lastSubtitleQuery() const override { return query; }
    std::optional<QList<subs::OnlineLanguage>> onlineLanguages() const override { return languages; }
    QList<subs::SubtitleOption> onlineOptions() const override { return options; }
    bool searchingOnline() const override { return searching; }
    QString onlineError() const override { return error; }
    QString onlineNotice() const override { return notice; }
    QString downloadingRef() const override { return downloading; }
    QString autoPickLang() const override { return autoLang; }
    int autoPickTotal() const override { return autoTotal; }
    int autoPickTry() const override { return autoTry; }

    void dropExternalSubtitle() override
    {
        calls.append(QStringLiteral("drop"));
        // The call is recorded even with nothing active, but the page's delay and speed are then
        // left alone.
        if (!active)
            return;
        if (page) {
            page->setSubtitleDelay(0.0);
            page->setSubtitleSpeed(1.0);
        }
        // Only the timing hints and the active flag are cleared; text, lang, variant and release
        // keep what the test set.
        ratePoint.reset();
        suggestion.reset();
        active = false;
    }
    void pickSavedSubtitle(const subs::CachedSubtitle& e, bool announce) override
    {
        // Records only: the picked entry does not become active, so a test that needs that sets
        // the fields itself.
        calls.append(QStringLiteral("pick %1 %2").arg(e.variantKey, announce ? "announce" : "quiet"));
    }
    void deleteSavedSubtitle(const subs::CachedSubtitle& e) override
    {
        calls.append(QStringLiteral("delete ") + e.variantKey);
    }
    // Unlike a drop, this works whether or not a subtitle is active, and it keeps ratePoint and
    // suggestion.
    void resetSubtitleTiming() override
    {
        calls.append(QStringLiteral("reset"));
        if (page) {
            page->setSubtitleDelay(0.0);
            page->setSubtitleSpeed(1.0);
        }
    }
    void setSubtitleSpeed(double speed) override
    {
        // Six fixed decimals give a predictable text: 25.0 / 24.0 is recorded as "speed 1.041667".
        calls.append(QStringLiteral("speed %1").arg(speed, 0, 'f', 6));
        // A chosen speed withdraws the suggestion, with or without a page; ratePoint stays.
        suggestion.reset();
        if (page)
            page->setSubtitleSpeed(speed);
    }
    void searchSubtitlesOnline() override { calls.append(QStringLiteral("search")); }
    void refreshOnlineSearch() override { calls.append(QStringLiteral("refresh")); }
    void autoPickSubtitle(const QString& l) override { calls.append(QStringLiteral("autoPick ") + l); }
    void openReleasePicker(const QString& l) override { calls.append(QStringLiteral("picker ") + l); }
    void startPositionAdjust() override
    {
        calls.append(QStringLiteral("adjust"));
        // Stays on until the test clears it; RecordingPlayerSubtitles::positionAdjustMode()
        // reports it.
        adjustOn = true;
    }
    void subtitleSheetOpened() override { calls.append(QStringLiteral("opened")); }
    void subtitleSheetClosed() override { calls.append(QStringLiteral("closed")); }
};

// The subtitle side with its store steps left out and its tools recorded.
class RecordingPlayerSubtitles : public subs::PlayerSubtitles {
public:
    RecordingPlayerSubtitles(subs::SubtitleStore& store, StorageService* storage)
        : subs::PlayerSubtitles(store, optionsWith(storage))
    {
    }
    // Static because it runs to build the base's argument, before this object's own members exist.
    static subs::PlayerSubtitlesOptions optionsWith(StorageService* storage)
    {
        subs::PlayerSubtitlesOptions o;
        o.storage = storage;
        return o;
    }
    QStringList calls;
    // Should be the same flow that is given to setSheetFlow(), or the adjust mode and the sheet
    // would disagree. Null means no adjust mode.
    ScriptedFlow* flow = nullptr;
    bool prompt = false;
    void pruneSubtitlesOnce() override { }
    void restoreSavedSubtitle() override { }
    void deferSyncPrompt() override
    {
        calls.append(QStringLiteral("defer"));
        // Deferring hides the prompt, so the next syncPromptVisible() is false.
        prompt = false;
    }
    bool syncPromptVisible() const override { return prompt; }
    bool positionAdjustMode() const override { return flow && flow->adjustOn; }
    // The step is recorded without touching the page's delay. The default number format drops
    // trailing zeros: -0.5 gives "delay -0.5" and 1.0 gives "delay 1".
    void adjustSubtitleDelay(double d) override { calls.append(QStringLiteral("delay %1").arg(d)); }
    void syncNow() override { calls.append(QStringLiteral("syncNow")); }
    void rateSyncPoint() override { calls.append(QStringLiteral("rate")); }
};

// Answers the request for the stored style from a plain field, so a test picks the style without
// writing any settings.
class StyleHost : public PlayerHost {
public:
    PlayerSubtitleStyle stored;
    PlayerSubtitleStyle storedSubtitleStyle() override { return stored; }
};

inline ContentItem sheetFilm(const QString& type = QStringLiteral("movie"))
{
    ContentItem i;
    i.id = QStringLiteral("7");
    i.name = QStringLiteral("Film 7");
    i.type = type;
    // A loopback address, so even an engine that did open it would not leave this machine.
    i.streamUrl = QStringLiteral("http://127.0.0.1:1/movie/u/p/7.mp4");
    return i;
}

inline EngineTrack engineTrack(
    const QString& type, const QString& id, const QString& lang, const QString& title, bool external = false)
{
    EngineTrack t;
    t.type = type;
    t.id = id;
    t.language = lang;
    t.title = title;
    t.external = external;
    return t;
}

// auto/no pseudo-tracks first, as the engine reports them.
inline EngineTracks withPseudoTracks(QList<EngineTrack> audio, QList<EngineTrack> subtitle)
{
    EngineTracks t;
    // Real tracks follow these two entries, so the first one given sits at index 2. Empty
    // arguments still leave "auto" and "no" in both lists.
    for (const char* id : { "auto", "no" }) {
        t.audio.append(engineTrack("audio", id, "", ""));
        t.subtitle.append(engineTrack("sub", id, "", ""));
    }
    t.audio += audio;
    t.subtitle += subtitle;
    return t;
}

} // namespace vexo::test
