#pragma once
// The parental-control code is kept only as a salted PBKDF2-SHA-256 hash:
// "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>".
#include <QString>

namespace vexo {

inline constexpr int kParentalPinIterations = 100000;

QString hashParentalPin(const QString& code, int iterations = kParentalPinIterations);
// Whether stored holds a hash in the form above.
bool isParentalPinHash(const QString& stored);
// Whether code matches the stored hash (constant-time comparison).
bool verifyParentalPin(const QString& code, const QString& storedHash);

} // namespace vexo
