#pragma once
// The backend base address: the build's value, which the environment
// variable VEXO_BACKEND_URL replaces (development and tests), and the rule
// that the device key, portal passwords and PINs travel only over https or
// on this machine.
#include <QString>
#include <optional>

namespace vexo {

inline constexpr char kBackendUrlVariable[] = "VEXO_BACKEND_URL";

// The build's base address (scheme, host, optional port).
QString builtInBackendBaseUrl();
// VEXO_BACKEND_URL when set and not blank, else the build's value; trimmed.
QString configuredBackendBaseUrl();

// Why a base address must not be used, as a diagnostic text without the
// address's credentials; none when it is fine: https, or http to a loopback
// host (localhost, 127.0.0.0/8, ::1). Anything else (plain http to another
// host, another scheme, no host) is refused.
std::optional<QString> backendBaseUrlProblem(const QString& baseUrl);

// False when the base address, lower-cased, contains "localhost" or
// "127.0.0.1": a backend on this machine, for which start-up neither
// registers nor syncs.
bool isRemoteBackendUrl(const QString& baseUrl);

// The base address without trailing "/" characters.
QString trimmedBackendBase(const QString& baseUrl);

} // namespace vexo
