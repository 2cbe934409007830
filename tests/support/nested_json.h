#pragma once
// JSON texts nested to a given depth, built at run time (a depth bomb of
// 100,000 levels is 200 KB; no fixture file holds one), and a document with
// junk after a NUL byte.
#include <QByteArray>

namespace vexo::test {

// `depth` arrays one inside the other around `inner`: "[[[inner]]]".
inline QByteArray nestedArrays(int depth, const QByteArray& inner = {})
{
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

// `depth` objects one inside the other around the value `inner`:
// {"a":{"a":inner}}.
inline QByteArray nestedObjects(int depth, const QByteArray& inner = QByteArrayLiteral("1"))
{
    QByteArray out;
    out.reserve(depth * 6 + inner.size());
    for (int i = 0; i < depth; ++i)
        out += "{\"a\":";
    out += inner;
    out += QByteArray(depth, '}');
    return out;
}

// The document, a NUL byte, then junk: "[1]\0junk".
inline QByteArray junkAfterNul(const QByteArray& document)
{
    return document + QByteArray(1, '\0') + QByteArrayLiteral("junk");
}

} // namespace vexo::test
