/*
 * Keeps one time reading and derives every displayed text from it, so hours, minutes, colon and
 * date agree between ticks. The timer calls refresh, which replaces the reading and emits tick to
 * make QML read the getters again. A language change emits tick alone, which formats the same
 * reading anew.
 */
#include "home/sidebar_clock_state.h"

#include "core/base/long_date.h"
#include "core/i18n/app_language.h"
#include "core/i18n/translations.h"

namespace vexo {

namespace {

struct ClockDefaults {
    SidebarClockState::Clock clock;
    int tickMs = 1000;
};

// Built on first use, so setDefaultClock works at any time; the constructor copies the values, so
// clocks already made keep theirs.
ClockDefaults& defaults()
{
    static ClockDefaults d;
    return d;
}

} // namespace

void SidebarClockState::setDefaultClock(Clock clock, int tickMs)
{
    defaults() = { std::move(clock), tickMs };
}

SidebarClockState::SidebarClockState(QObject* parent)
    : SidebarClockState(defaults().clock, defaults().tickMs, parent)
{
}

// An empty clock function, as in the untouched defaults, falls back to the system's local time.
SidebarClockState::SidebarClockState(Clock clock, int tickMs, QObject* parent)
    : QObject(parent)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
    , m_now(m_clock())
{
    m_timer.setInterval(tickMs);
    connect(&m_timer, &QTimer::timeout, this, &SidebarClockState::refresh);
    m_timer.start();
    // The date follows the language.
    connect(AppLanguage::instance(), &AppLanguage::codeChanged, this, &SidebarClockState::tick);
}

void SidebarClockState::refresh()
{
    m_now = m_clock();
    emit tick();
}

QString SidebarClockState::hours() const
{
    return QStringLiteral("%1").arg(m_now.time().hour(), 2, 10, QLatin1Char('0'));
}

QString SidebarClockState::minutes() const
{
    return QStringLiteral("%1").arg(m_now.time().minute(), 2, 10, QLatin1Char('0'));
}

double SidebarClockState::colonOpacity() const
{
    // Second 7 gives 0.25, second 8 gives 1.0.
    return m_now.time().second() % 2 == 1 ? 0.25 : 1.0;
}

QString SidebarClockState::date() const
{
    return formatLongDate(m_now, currentLanguageCode());
}

} // namespace vexo
