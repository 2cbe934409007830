#pragma once
// A store over a fresh temporary folder holding a known device identity,
// and a BackendClient over it that talks to a FakeBackend.
#include "core/storage/storage_service.h"
#include "portal/backend_client.h"
#include "support/fake_backend.h"
#include "support/test_timings.h"

#include <QDateTime>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

namespace vexo::test {

struct PortalFixture {
    QTemporaryDir dir;
    qint64 nowMs = 1767225600000; // 2026-01-01T00:00:00Z
    FakeBackend backend;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<BackendClient> client;

    QString iniPath() const { return dir.path() + QStringLiteral("/prefs.ini"); }

    // Seeds "device_id" / "device_key" to the fake backend's, opens the store
    // and makes the client (base: the fake backend unless given).
    bool start(std::optional<QString> baseUrl = std::nullopt, BackendTimings timings = shortTimings())
    {
        if (!dir.isValid() || !backend.listen())
            return false;
        {
            QSettings s(iniPath(), QSettings::IniFormat);
            s.setValue(QStringLiteral("device_id"), backend.deviceId);
            s.setValue(QStringLiteral("device_key"), backend.deviceKey);
            s.sync();
        }
        StorageOptions options;
        options.settingsPath = iniPath();
        options.supportDirectory = dir.path() + QStringLiteral("/support");
        options.clock = [this]() { return QDateTime::fromMSecsSinceEpoch(nowMs); };
        options.parentalPinIterations = 1000;
        storage = std::make_unique<StorageService>(options);
        storage->init();
        BackendOptions b;
        b.storage = storage.get();
        b.baseUrl = baseUrl.value_or(backend.baseUrl());
        b.timings = timings;
        client = std::make_unique<BackendClient>(b);
        return true;
    }

    static BackendTimings shortTimings()
    {
        BackendTimings t;
        t.connectTimeout = TestTimings::kLongLimit;
        t.receiveTimeout = TestTimings::kLongLimit;
        return t;
    }

    QStringList storedIds() const
    {
        QStringList ids;
        for (const PlaylistEntry& e : storage->playlists())
            ids.append(e.id);
        return ids;
    }
};

} // namespace vexo::test
