#pragma once
// Captures what the process writes on standard output between construction
// and lines() (or destruction). The captured text is written through to the
// real standard output afterwards, so it still shows in the test log.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <unistd.h>

namespace vexo::test {

class StdoutCapture {
public:
    StdoutCapture()
    {
        std::fflush(stdout);
        m_saved = dup(fileno(stdout));
        m_file = std::tmpfile();
        dup2(fileno(m_file), fileno(stdout));
    }
    ~StdoutCapture() { finish(); }

    QStringList lines()
    {
        finish();
        return QString::fromUtf8(m_text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    void finish()
    {
        if (!m_file)
            return;
        std::fflush(stdout);
        dup2(m_saved, fileno(stdout));
        close(m_saved);
        std::rewind(m_file);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, m_file)) > 0)
            m_text.append(buf, qsizetype(n));
        std::fclose(m_file);
        m_file = nullptr;
        std::fwrite(m_text.constData(), 1, size_t(m_text.size()), stdout);
        std::fflush(stdout);
    }

    int m_saved = -1;
    FILE* m_file = nullptr;
    QByteArray m_text;
};

} // namespace vexo::test
