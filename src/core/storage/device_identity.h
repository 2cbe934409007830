#pragma once
// Device id and device key derived from the machine's hardware id, and the
// random values used when no hardware id is known.
#include <QByteArray>
#include <QString>

namespace vexo {

// HMAC keys of the derivation: the build settings VEXO_DEVICE_ID_LABEL and
// VEXO_DEVICE_KEY_LABEL (defaults "vexo-device-id-v1" and
// "vexo-device-key-v1"). They must never change once devices have
// registered: every derived id and key depends on them. Never logged.
namespace device_identity {
QByteArray idLabel();
QByteArray keyLabel();
// Characters of a generated key: digits 2-9 and upper-case letters without
// I, L, O and U.
inline constexpr char kKeyAlphabet[] = "23456789ABCDEFGHJKMNPQRSTVWXYZ";
inline constexpr int kGeneratedKeyLength = 10;
} // namespace device_identity

// Six bytes of HMAC-SHA-256(id label, hardware id), the first one marked as
// a locally administered unicast address, as "xx:xx:xx:xx:xx:xx".
QString deriveDeviceId(const QString& hardwareId);
// Six decimal digits: the first four bytes of HMAC-SHA-256(key label,
// hardware id), big-endian, modulo 1,000,000, zero-padded.
QString deriveDeviceKey(const QString& hardwareId);

// Six random bytes (ordinary generator, first byte not adjusted).
QString generateDeviceId();
// Ten characters of the key alphabet from the system's secure generator.
QString generateDeviceKey();

} // namespace vexo
