#pragma once
// A diagnostics record of the application's current stage and the peak
// resident memory of the process. Nothing displays it; it is there to be
// inspected while diagnosing.
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace vexo {

class MemoryMonitor {
public:
    // Answers the current resident bytes, or none with the reason.
    using RssSource = std::function<std::optional<qint64>(QString* error)>;

    // Reads the process's own resident memory.
    MemoryMonitor();
    explicit MemoryMonitor(RssSource source);

    // The instance of the run; created by the start-up step.
    static MemoryMonitor& instance();
    static void createInstance();

    QString stage() const { return m_stage; }
    qint64 peakRss() const { return m_peakRss; }

    // Records a stage. Leaving a "list loaded:" stage for any other kind
    // re-bases the peak on the current resident size, so the peak can drop.
    // Answers false when the memory could not be read (the stage is still set).
    bool setStage(const QString& label);

    // peakRss = max(peakRss, current). False, with the peak unchanged, when the
    // operating system could not be asked; the reason is in *error.
    bool updatePeakRss(QString* error = nullptr);

private:
    RssSource m_source;
    QString m_stage;
    qint64 m_peakRss = 0;
};

} // namespace vexo
