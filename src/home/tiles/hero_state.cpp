/*
 * Runs the hero's animation clocks and turns their values into what the scene shows. Setup creates
 * the clocks idle; initialise() then settles the motion decision, requests the pictures and starts
 * the clocks if motion is allowed. Clock ticks land in m_values, from which the getters derive
 * phases, fades and opacity. A later change to still motion stops the clocks and zeroes those
 * values for the rest of the object's life. The satellite pictures load separately in a coroutine
 * and are published only as a complete set.
 */
#include "home/tiles/hero_state.h"

#include "core/shell/storage_steps.h"
#include "home/tiles/hero_assets.h"

#include <QtDebug>
#include <cmath>
#include <qcoro/qcorofuture.h>

namespace vexo {

const QStringList& HologramHeroState::satelliteAssets()
{
    static const QStringList names = {
        QStringLiteral("satellite_camera_transparent"),
        QStringLiteral("satellite_gold_transparent"),
        QStringLiteral("satellite_hubble_transparent"),
        QStringLiteral("satellite_panels_transparent"),
    };
    return names;
}

HologramHeroState::HologramHeroState(QObject* parent)
    : QObject(parent)
    , m_motion(currentMotionSetting())
{
    using Notify = void (HologramHeroState::*)();
    // Indexed like kPeriodsMs and the value getters, so the three orders must stay in step. The
    // four orbit clocks share one signal.
    static constexpr std::array<Notify, kClocks> notify = {
        &HologramHeroState::earthChanged,
        &HologramHeroState::orbitsChanged,
        &HologramHeroState::orbitsChanged,
        &HologramHeroState::orbitsChanged,
        &HologramHeroState::orbitsChanged,
        &HologramHeroState::moonPulseChanged,
        &HologramHeroState::logoPulseChanged,
        &HologramHeroState::panelsChanged,
        &HologramHeroState::starsChanged,
    };
    for (int i = 0; i < kClocks; ++i) {
        auto* clock = new QVariantAnimation(this);
        const bool pingPong = i == 5 || i == 6;
        clock->setStartValue(0.0);
        if (pingPong) {
            // Rises to 1 at half time and falls back to 0, so the 4000 ms moon period makes an
            // 8000 ms loop with its peak at 4000 ms.
            clock->setKeyValueAt(0.5, 1.0);
            clock->setEndValue(0.0);
            clock->setDuration(2 * kPeriodsMs[size_t(i)]);
        } else {
            clock->setEndValue(1.0);
            clock->setDuration(kPeriodsMs[size_t(i)]);
        }
        clock->setLoopCount(-1);
        const Notify n = notify[size_t(i)];
        connect(clock, &QVariantAnimation::valueChanged, this, [this, i, n](const QVariant& v) {
            // Accepts values only from a running clock, so a stopped one can't overwrite the zeros
            // set by stopAll().
            if (m_clocks[size_t(i)]->state() != QAbstractAnimation::Running)
                return;
            m_values[size_t(i)] = v.toDouble();
            emit(this->*n)();
        });
        connect(clock, &QAbstractAnimation::stateChanged, this, &HologramHeroState::runningChanged);
        m_clocks[size_t(i)] = clock;
    }
}

HologramHeroState::~HologramHeroState()
{
    // The clocks are children, deleted by the QObject base after this class's members are gone. A
    // running clock reports a state change as it dies, which must not reach this half-destroyed
    // object.
    for (QVariantAnimation* c : m_clocks)
        c->disconnect(this);
}

bool HologramHeroState::effectiveStill() const
{
    return m_motion == MotionSetting::Still || (m_motion == MotionSetting::Auto && m_autoStill);
}

void HologramHeroState::initialise()
{
    if (m_initialised)
        return;
    // Set before m_initialised, which switches motionReduced() over to this stored value, and
    // before preloadNames(), which reads it.
    m_motionReduced = effectiveStill();
    m_initialised = true;
    HeroImageCache::instance().preload(preloadNames());
    if (!m_motionReduced) {
        for (QVariantAnimation* c : m_clocks)
            c->start();
    }
    loadSatellites();
}

QStringList HologramHeroState::preloadNames() const
{
    QStringList names;
    // Still motion shows frame 0 with no fade, so the other earth frames aren't requested.
    const int frames = m_motionReduced ? 1 : kEarthFrames;
    for (int i = 0; i < frames; ++i)
        names.append(QStringLiteral("earth_frame_%1").arg(i, 2, 10, QLatin1Char('0')));
    names.append(QStringLiteral("moon"));
    names.append(QStringLiteral("vexo_logo_transparent_clean"));
    return names;
}

double HologramHeroState::value(int i) const
{
    if (i < 0 || i >= kClocks)
        return 0;
    return m_values[size_t(i)];
}

bool HologramHeroState::running() const
{
    for (const QVariantAnimation* c : m_clocks) {
        if (c->state() == QAbstractAnimation::Running)
            return true;
    }
    return false;
}

bool HologramHeroState::clockRunning(int i) const
{
    return i >= 0 && i < kClocks && m_clocks[size_t(i)]->state() == QAbstractAnimation::Running;
}

int HologramHeroState::clockPeriod(int i) const
{
    return i >= 0 && i < kClocks ? kPeriodsMs[size_t(i)] : 0;
}

void HologramHeroState::setMotionSetting(int v)
{
    // 1 is full and 2 is still; any other number falls back to auto.
    const MotionSetting next
        = v == 1 ? MotionSetting::Full : (v == 2 ? MotionSetting::Still : MotionSetting::Auto);
    if (next == m_motion)
        return;
    const bool before = motionReduced();
    m_motion = next;
    emit motionSettingChanged();
    // Before initialise() the reduced state follows the setting directly, so a change is announced
    // here. Afterwards it is latched, and onMotionChanged() announces it.
    if (!m_initialised && before != motionReduced())
        emit motionReducedChanged();
    onMotionChanged();
}

void HologramHeroState::setAutoMotionStill(bool v)
{
    if (v == m_autoStill)
        return;
    const bool before = motionReduced();
    m_autoStill = v;
    emit motionSettingChanged();
    if (!m_initialised && before != motionReduced())
        emit motionReducedChanged();
    onMotionChanged();
}

void HologramHeroState::onMotionChanged()
{
    // The latch works one way: once reduced, or while motion is still allowed, there is nothing to
    // do.
    if (!m_initialised || m_motionReduced || !effectiveStill())
        return;
    stopAll();
    m_motionReduced = true;
    emit motionReducedChanged();
}

void HologramHeroState::stopAll()
{
    for (QVariantAnimation* c : m_clocks)
        c->stop();
    // Stopping leaves the last value in place, so the zeros are written by hand and then
    // announced, with one signal for all four orbits.
    m_values.fill(0);
    emit earthChanged();
    emit orbitsChanged();
    emit moonPulseChanged();
    emit logoPulseChanged();
    emit panelsChanged();
    emit starsChanged();
}

QVariantMap HologramHeroState::satelliteAt(
    int k, bool front, double w, double h, double o1, double o2, double o3, double o4, bool pictures) const
{
    // A picture count of 0 asks for drawn satellites. An orbit missing from the returned layer
    // yields only shown = false.
    const auto layout = satelliteLayout({ o1, o2, o3, o4 }, QSizeF(w, h), front, pictures ? 4 : 0);
    for (const SatelliteRecord& r : layout) {
        if (r.orbit != k)
            continue;
        // A heading of pi/2 turns a drawn satellite by 90 degrees, but a picture by 0.25 radians,
        // about 14.3 degrees.
        const double degrees = (pictures ? 0.25 * std::sin(r.heading) : r.heading) * 180.0 / M_PI;
        return { { QStringLiteral("shown"), true }, { QStringLiteral("x"), r.position.x() },
            { QStringLiteral("y"), r.position.y() }, { QStringLiteral("rotation"), degrees },
            { QStringLiteral("scale"), r.scale }, { QStringLiteral("picture"), r.picture } };
    }
    return { { QStringLiteral("shown"), false } };
}

double HologramHeroState::telemetryOpacity() const
{
    // Swings between 0.12 and 0.40, twice per panels cycle: 0.26 at phase 0, 0.40 at 0.125 and
    // 0.12 at 0.375.
    return std::clamp(0.26 + 0.14 * std::sin(panels() * 4 * M_PI), 0.0, 1.0);
}

int HologramHeroState::earthFrameA() const
{
    return motionReduced() ? 0 : earthBlend(earth()).i;
}
int HologramHeroState::earthFrameB() const
{
    return motionReduced() ? 1 : earthBlend(earth()).j;
}
double HologramHeroState::earthFade() const
{
    return motionReduced() ? 0 : earthBlend(earth()).f;
}

QCoro::Task<> HologramHeroState::loadSatellites()
{
    // The object may be destroyed while a decode is awaited, so this guard is checked after each
    // wait before any member is touched.
    QPointer<HologramHeroState> self(this);
    const HeroImageCache& cache = HeroImageCache::instance();
    QList<QFuture<DecodedImage>> running;
    // All decodes are started before the first wait, so they can overlap. The cache supplies only
    // the paths; these pictures aren't stored in it.
    for (const QString& name : satelliteAssets())
        running.append(decodeHeroImage(cache.pathOf(name)));
    QList<QImage> images;
    QString error;
    for (QFuture<DecodedImage>& f : running) {
        const DecodedImage d = co_await f;
        if (!self)
            co_return;
        // Keeps the first error but goes on waiting for the rest, so settling means that every
        // decode has ended.
        if (d.image.isNull() && error.isEmpty())
            error = d.error;
        images.append(d.image);
    }
    m_satellitesSettled = true;
    if (!error.isEmpty()) {
        // Meant for the console in every build, not only the debug log.
        qWarning().noquote() << QStringLiteral("[HologramHero] satellite load failed: ") + error;
        emit satellitesSettledChanged();
        co_return;
    }
    // Reached only when all pictures decoded, so they stand in satelliteAssets() order. After a
    // failure m_satellites stays null.
    m_satellites = new SatelliteImages(std::make_shared<const QList<QImage>>(images), this);
    emit satellitesChanged();
    emit satellitesSettledChanged();
}

} // namespace vexo
