/*
 * Hashes the parental code with a fresh random salt and packs the round count, salt and hash into
 * one text, so that a later check can repeat the derivation from that text alone. Both the form
 * check and the verification go through the same parser.
 */
#include "core/storage/parental_pin.h"

#include <QByteArray>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace vexo {

namespace {

constexpr char kPrefix[] = "pbkdf2-sha256";
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// Far more rounds than any code is stored with: a count beyond this (a
// damaged file) is not worked through, which would hold the caller for
// minutes or hours.
constexpr int kMostIterations = 10 * kParentalPinIterations;

QByteArray derive(const QString& code, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, code.toUtf8(), salt, iterations, kHashBytes);
}

struct ParsedHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

// Needs exactly four fields, a positive round count, a salt that is not empty and a hash of 32
// bytes. On false, out may be partly filled.
bool parse(const QString& stored, ParsedHash& out)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String(kPrefix))
        return false;
    bool ok = false;
    out.iterations = parts[1].toInt(&ok);
    if (!ok || out.iterations <= 0)
        return false;
    out.salt = QByteArray::fromBase64(parts[2].toLatin1());
    out.hash = QByteArray::fromBase64(parts[3].toLatin1());
    return !out.salt.isEmpty() && out.hash.size() == kHashBytes;
}

} // namespace

QString hashParentalPin(const QString& code, int iterations)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // fillRange counts 32-bit words, so 16 bytes are 4 words; a salt size that is no multiple of 4
    // would leave bytes unset.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    const QByteArray hash = derive(code, salt, iterations);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(kPrefix))
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool isParentalPinHash(const QString& stored)
{
    ParsedHash parsed;
    return parse(stored, parsed);
}

bool verifyParentalPin(const QString& code, const QString& storedHash)
{
    ParsedHash parsed;
    // A count above 1,000,000 still passes isParentalPinHash but never verifies.
    if (!parse(storedHash, parsed) || parsed.iterations > kMostIterations)
        return false;
    const QByteArray candidate = derive(code, parsed.salt, parsed.iterations);
    unsigned char diff = 0;
    // Collects the differences of all bytes without stopping early; parse has ensured that the
    // stored hash is long enough.
    for (int i = 0; i < kHashBytes; ++i)
        diff |= static_cast<unsigned char>(candidate[i] ^ parsed.hash[i]);
    return diff == 0;
}

} // namespace vexo
