#pragma once
// Captures the log (both outputs) while it lives, and finds the forms a value could
// take in it.
//
//   LogCapture log;                 // no secrets registered, capturing
//   ... run a load ...
//   QCOMPARE(log.formsFound("S3cr@t/Pw"), QStringList());
//
// Header only: the test executable links the log it captures.
#include "core/base/log.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QUrl>

namespace vexo::test {

class LogCapture {
public:
    LogCapture()
    {
        clearLogSecrets();
        setLogSink([this](const QString& line) {
            const QMutexLocker lock(&m_mutex);
            m_lines.append(line);
        });
    }
    ~LogCapture()
    {
        setLogSink({});
        clearLogSecrets();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    QString text() const { return lines().join(QLatin1Char('\n')); }

    // The ways value could be written: plain, percent-encoded (upper- and
    // lower-case hex, "+" for spaces, encoded twice) and JSON-escaped ("\/",
    // "\uXXXX" for each character that is not a letter or digit).
    static QStringList formsOf(const QString& value)
    {
        const QString percent = QString::fromLatin1(QUrl::toPercentEncoding(value));
        QString lowerHex;
        for (qsizetype i = 0; i < percent.size(); ++i) {
            const bool hex = (i >= 1 && percent.at(i - 1) == u'%') || (i >= 2 && percent.at(i - 2) == u'%');
            lowerHex += hex ? percent.at(i).toLower() : percent.at(i);
        }
        QString json, unicode, unicodeUpper;
        for (QChar c : value) {
            if (c == u'/' || c == u'"' || c == u'\\')
                json += QLatin1Char('\\');
            json += c;
            const QString hex = QStringLiteral("%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            unicode += c.isLetterOrNumber() ? QString(c) : QStringLiteral("\\u") + hex;
            unicodeUpper += c.isLetterOrNumber() ? QString(c) : QStringLiteral("\\u") + hex.toUpper();
        }
        QStringList forms { value, percent, lowerHex, QString(value).replace(u' ', u'+'),
            QString::fromLatin1(QUrl::toPercentEncoding(percent)), json, unicode, unicodeUpper };
        forms.removeDuplicates();
        return forms;
    }
    // The forms of value (formsOf) the captured log holds.
    QStringList formsFound(const QString& value) const
    {
        const QString log = text();
        QStringList found;
        for (const QString& form : formsOf(value))
            if (log.contains(form))
                found.append(form);
        return found;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
};

} // namespace vexo::test
