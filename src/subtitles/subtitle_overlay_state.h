#pragma once
// The on-video subtitles: the engine's current texts in the page's style,
// laid out against the picture area. The QML layer binds to it and draws the
// text as plain text.
#include "player/player_screen_state.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vexo::subs {

class SubtitleOverlayState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vexo::PlayerScreenState* screenState READ screenState WRITE setScreenState NOTIFY changed)
    Q_PROPERTY(double areaWidth READ areaWidth WRITE setAreaWidth NOTIFY changed)
    Q_PROPERTY(double areaHeight READ areaHeight WRITE setAreaHeight NOTIFY changed)
    // Empty: nothing is drawn.
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(double pixelSize READ pixelSize NOTIFY changed)
    Q_PROPERTY(double textScale READ textScale NOTIFY changed)
    // The box's bottom edge above the area's bottom.
    Q_PROPERTY(double boxBottom READ boxBottom NOTIFY changed)
    Q_PROPERTY(QColor textColour READ textColour NOTIFY changed)
    Q_PROPERTY(QColor boxColour READ boxColour NOTIFY changed)
    Q_PROPERTY(bool outline READ outline NOTIFY changed)
public:
    explicit SubtitleOverlayState(QObject* parent = nullptr);

    PlayerScreenState* screenState() const { return m_page; }
    void setScreenState(PlayerScreenState* page);
    double areaWidth() const { return m_width; }
    void setAreaWidth(double w);
    double areaHeight() const { return m_height; }
    void setAreaHeight(double h);

    QString text() const;
    double textScale() const;
    double pixelSize() const;
    double boxBottom() const;
    QColor textColour() const;
    QColor boxColour() const;
    bool outline() const;

signals:
    void changed();

private:
    QPointer<PlayerScreenState> m_page;
    double m_width = 0;
    double m_height = 0;
};

} // namespace vexo::subs
