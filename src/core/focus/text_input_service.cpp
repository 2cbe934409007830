/*
 * Passes keyboard show and hide requests to the platform input method while counting them, and
 * works out how much of a window's bottom the keyboard covers.
 */
#include "core/focus/text_input_service.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QJSEngine>
#include <QQuickWindow>

namespace vexo {

TextInputService* TextInputService::instance()
{
    static TextInputService* s = new TextInputService;
    return s;
}

TextInputService* TextInputService::create(QQmlEngine*, QJSEngine*)
{
    TextInputService* s = instance();
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership);
    return s;
}

TextInputService::TextInputService()
{
    if (QInputMethod* im = QGuiApplication::inputMethod()) {
        // The inset depends on both the keyboard's rectangle and its visibility, so either change
        // is announced through the one signal.
        connect(im, &QInputMethod::keyboardRectangleChanged, this, &TextInputService::metricsChanged);
        connect(im, &QInputMethod::visibleChanged, this, &TextInputService::metricsChanged);
    }
}

void TextInputService::requestShow()
{
    ++m_shows;
    emit requestsChanged();
    if (QInputMethod* im = QGuiApplication::inputMethod())
        im->show();
}

void TextInputService::requestHide()
{
    ++m_hides;
    emit requestsChanged();
    if (QInputMethod* im = QGuiApplication::inputMethod())
        im->hide();
}

double TextInputService::bottomInset(const QQuickWindow* w) const
{
    // An override of 0 is valid and stands for no inset; only a negative one falls through to the
    // platform.
    if (m_insetOverride >= 0)
        return m_insetOverride;
    QInputMethod* im = QGuiApplication::inputMethod();
    if (!w || !im || !im->isVisible())
        return 0;
    const QRectF kb = im->keyboardRectangle(); // window coordinates
    if (kb.isEmpty())
        return 0;
    // In a window 800 high, a keyboard whose top is at 500 covers 300; a top at 900 lies below the
    // window and gives 0.
    return std::max(0.0, w->height() - kb.top());
}

void TextInputService::setInsetOverride(double inset)
{
    m_insetOverride = inset;
    emit metricsChanged();
}

void TextInputService::resetCounts()
{
    m_shows = m_hides = 0;
    emit requestsChanged();
}

} // namespace vexo
