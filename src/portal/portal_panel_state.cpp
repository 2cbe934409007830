/*
 * Reads the device's identity and links from the backend once, at construction, then serves
 * copying and link opening from those values. A copy raises a row's flag and starts its
 * single-shot timer, whose timeout lowers the flag again. Opening goes through a replaceable
 * process-wide opener, with the clipboard as the fallback. Every later change of state is
 * announced by the one changed signal.
 */
#include "portal/portal_panel_state.h"

#include "core/base/log.h"
#include "core/i18n/translations.h"
#include "platform/external_url.h"
#include "portal/backend_client.h"

#include <QClipboard>
#include <QGuiApplication>
#include <exception>

namespace vexo {

namespace {

// Created on first use, so an opener can be set before any panel exists; openPortalLink looks it
// up at each call.
UrlOpener& urlOpener()
{
    static UrlOpener opener;
    return opener;
}

void putOnClipboard(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

} // namespace

void setPortalUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

bool openPortalLink(const QUrl& url)
{
    // An empty or malformed address counts as not opened, without the opener being called.
    if (!url.isValid())
        return false;
    try {
        return urlOpener() ? urlOpener()(url) : openExternalUrl(url);
    } catch (const std::exception&) {
        // A throwing opener also counts as not opened, so callers need only the one fallback.
        return false;
    }
}

PortalPanelState::PortalPanelState(QObject* parent)
    : PortalPanelState(&BackendClient::instance(), PortalTimings {}, parent)
{
}

PortalPanelState::PortalPanelState(BackendClient* backend, PortalTimings timings, QObject* parent)
    : QObject(parent)
    , m_timings(timings)
{
    m_portalBaseUrl = backend->portalBaseUrl();
    // The reads stop at the first throw, and what was not yet read stays empty.
    try {
        m_deviceId = backend->deviceId();
        m_deviceKey = backend->deviceKey();
        m_portalUrl = backend->portalUrl();
    } catch (const std::exception& e) {
        // Before the store is up: no identity yet, so no code and no link.
        debugLog(QStringLiteral("[PORTAL] Device identity unavailable: ") + QString::fromUtf8(e.what()));
    }
    for (QTimer* t : { &m_idTimer, &m_keyTimer }) {
        t->setSingleShot(true);
        t->setInterval(m_timings.copiedCaption);
    }
    connect(&m_idTimer, &QTimer::timeout, this, [this] {
        m_idCopied = false;
        emit changed();
    });
    connect(&m_keyTimer, &QTimer::timeout, this, [this] {
        m_keyCopied = false;
        emit changed();
    });
}

// Affects later copies only: captions already showing run out on their own timers.
void PortalPanelState::setSingleCaption(bool single)
{
    if (single == m_single)
        return;
    m_single = single;
    emit changed();
}

// flag and timer belong to the copied row, other and otherTimer to the second one. Starting a
// running timer restarts it: with 2 s, copies at 0 s and 1.5 s keep the caption until 3.5 s.
void PortalPanelState::copy(const QString& value, bool& flag, QTimer& timer, bool& other, QTimer& otherTimer)
{
    putOnClipboard(value);
    flag = true;
    timer.start();
    if (m_single) {
        other = false;
        // Stopped along with its flag, or its timeout would emit changed for a caption already
        // gone.
        otherTimer.stop();
    }
    emit changed();
}

void PortalPanelState::copyId()
{
    copy(m_deviceId, m_idCopied, m_idTimer, m_keyCopied, m_keyTimer);
}

void PortalPanelState::copyKey()
{
    copy(m_deviceKey, m_keyCopied, m_keyTimer, m_idCopied, m_idTimer);
}

void PortalPanelState::openLink()
{
    if (openPortalLink(QUrl(m_portalUrl)))
        return;
    putOnClipboard(m_portalUrl);
    m_linkMessage = vexo::tr(u"dev.noBrowser");
    emit changed();
}

} // namespace vexo
