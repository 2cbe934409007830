#pragma once
// A StorageService over a fresh temporary folder (INI file and support
// folder) with a settable clock.
#include "core/storage/storage_service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFuture>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace vexo::test {

struct StorageFixture {
    QTemporaryDir dir;
    qint64 nowMs = 1767225600000; // 2026-01-01T00:00:00Z

    QString supportDir() const { return dir.path() + QStringLiteral("/support"); }
    QString iniPath() const { return dir.path() + QStringLiteral("/prefs.ini"); }

    std::unique_ptr<StorageService> make(bool initialise = true)
    {
        StorageOptions options;
        options.settingsPath = iniPath();
        options.supportDirectory = supportDir();
        options.clock = [this]() { return QDateTime::fromMSecsSinceEpoch(nowMs); };
        options.parentalPinIterations = 1000;
        auto service = std::make_unique<StorageService>(options);
        if (initialise)
            service->init();
        return service;
    }

    // Seeds the INI file before a service reads it.
    void seed(const QString& key, const QVariant& value)
    {
        QSettings s(iniPath(), QSettings::IniFormat);
        s.setValue(key, value);
        s.sync();
    }
    // Writes the INI file's raw text (types as a fresh process reads them).
    void seedRaw(const QByteArray& ini)
    {
        QFile f(iniPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ini);
    }
    QByteArray iniBytes() const
    {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray fileBytes(const QString& name) const
    {
        QFile f(supportDir() + QLatin1Char('/') + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Runs the event loop until the future has finished.
template <typename T> bool waitFinished(const QFuture<T>& future, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!future.isFinished() && timer.elapsed() < timeoutMs)
        QTest::qWait(2);
    return future.isFinished();
}

// The error text of a finished future; empty when it succeeded.
template <typename T> QString failureOf(QFuture<T> future)
{
    try {
        future.waitForFinished();
    } catch (const StorageError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace vexo::test
