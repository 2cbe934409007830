#pragma once
// The hero's moving layers as scene-graph content, so that a frame changes
// only vertex colours and transforms instead of repainting and uploading
// whole pictures: the stars as soft discs of vertex-coloured triangles from
// starRecords, the nebulae as a picture painted once per size, and the
// satellites as small pictures that QML moves along satelliteLayout.
#include "home/tiles/painters.h"

#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vexo {

// The 240 twinkling stars of StarfieldPainter at `phase`; stars outside the
// rounded panel of clipRadius are left out.
class StarLayer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double phase READ phase WRITE setPhase NOTIFY phaseChanged)
    Q_PROPERTY(double clipRadius READ clipRadius WRITE setClipRadius NOTIFY phaseChanged)
public:
    explicit StarLayer(QQuickItem* parent = nullptr);
    double phase() const { return m_phase; }
    void setPhase(double v);
    double clipRadius() const { return m_clipRadius; }
    void setClipRadius(double v);

signals:
    void phaseChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    double m_phase = 0;
    double m_clipRadius = 0;
};

// The three nebulae of StarfieldPainter, clipped to the rounded panel.
class NebulaLayer : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double clipRadius READ clipRadius WRITE setClipRadius NOTIFY clipRadiusChanged)
public:
    explicit NebulaLayer(QQuickItem* parent = nullptr);
    void paint(QPainter* p) override;
    double clipRadius() const { return m_clipRadius; }
    void setClipRadius(double v);
signals:
    void clipRadiusChanged();

private:
    double m_clipRadius = 0;
};

// One drawn satellite (orbit 0..3) at scale 1 around the item's centre,
// pointing up; QML turns, scales and moves it.
class DrawnSatellite : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int orbit READ orbit WRITE setOrbit NOTIFY orbitChanged)
public:
    explicit DrawnSatellite(QQuickItem* parent = nullptr);
    void paint(QPainter* p) override;
    int orbit() const { return m_orbit; }
    void setOrbit(int v);
signals:
    void orbitChanged();

private:
    int m_orbit = 0;
};

// The soft shadow disc under a satellite picture 92 px wide (scaled by QML).
class SatelliteShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool front READ front WRITE setFront NOTIFY frontChanged)
public:
    explicit SatelliteShadow(QQuickItem* parent = nullptr);
    void paint(QPainter* p) override;
    bool front() const { return m_front; }
    void setFront(bool v);
signals:
    void frontChanged();

private:
    bool m_front = false;
};

} // namespace vexo
