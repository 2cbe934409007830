/*
 * Turns a hardware id into a repeatable device id and device key by hashing it under two separate
 * labels, so the two values come from different digests. The generate functions return new random
 * values at each call instead, so a caller has to store those to keep one identity.
 */
#include "core/storage/device_identity.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>
#include <cstring>

#ifndef VEXO_DEVICE_ID_LABEL
#define VEXO_DEVICE_ID_LABEL "vexo-device-id-v1"
#endif
#ifndef VEXO_DEVICE_KEY_LABEL
#define VEXO_DEVICE_KEY_LABEL "vexo-device-key-v1"
#endif

namespace vexo {

QByteArray device_identity::idLabel()
{
    return QByteArrayLiteral(VEXO_DEVICE_ID_LABEL);
}

QByteArray device_identity::keyLabel()
{
    return QByteArrayLiteral(VEXO_DEVICE_KEY_LABEL);
}

namespace {

QByteArray hmac(const QByteArray& label, const QString& hardwareId)
{
    // Qt takes the message before the key: the label is the HMAC key here, and swapping them would
    // change every derived value.
    return QMessageAuthenticationCode::hash(hardwareId.toUtf8(), label, QCryptographicHash::Sha256);
}

QString hexPairs(const unsigned char* bytes)
{
    QStringList pairs;
    for (int i = 0; i < 6; ++i)
        pairs << QStringLiteral("%1").arg(uint(bytes[i]), 2, 16, QLatin1Char('0'));
    return pairs.join(QLatin1Char(':'));
}

} // namespace

QString deriveDeviceId(const QString& hardwareId)
{
    const QByteArray digest = hmac(device_identity::idLabel(), hardwareId);
    unsigned char bytes[6];
    std::memcpy(bytes, digest.constData(), 6);
    // Clears the two lowest bits, then sets the local one: 0xFF becomes 0xFE and 0x01 becomes
    // 0x02.
    bytes[0] = (bytes[0] & 0xFC) | 0x02;
    return hexPairs(bytes);
}

QString deriveDeviceKey(const QString& hardwareId)
{
    const QByteArray digest = hmac(device_identity::keyLabel(), hardwareId);
    const auto* d = reinterpret_cast<const unsigned char*>(digest.constData());
    const quint32 n = (quint32(d[0]) << 24) | (quint32(d[1]) << 16) | (quint32(d[2]) << 8) | quint32(d[3]);
    // The bytes 00 0F 42 47 make 1000007, which gives "000007".
    return QStringLiteral("%1").arg(n % 1000000u, 6, 10, QLatin1Char('0'));
}

QString generateDeviceId()
{
    unsigned char bytes[6];
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(QRandomGenerator::global()->bounded(256));
    return hexPairs(bytes);
}

QString generateDeviceKey()
{
    // The size of the array includes its closing null, which must not be drawn as a character.
    const int alphabetSize = int(sizeof(device_identity::kKeyAlphabet)) - 1;
    QString key;
    for (int i = 0; i < device_identity::kGeneratedKeyLength; ++i)
        key += QLatin1Char(device_identity::kKeyAlphabet[QRandomGenerator::system()->bounded(alphabetSize)]);
    return key;
}

} // namespace vexo
