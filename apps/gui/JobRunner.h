#pragma once

#include "zarnik/importer/JobFiles.h"
#include "zarnik/importer/JobReport.h"

#include <QObject>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QThread;

namespace zarnik::gui {

/// One run of the import job on paths: returns its report or throws its error, and tells
/// progress each step.
using Job = std::function<importer::JobReport(const importer::JobFiles& paths,
                                              const importer::JobProgress& progress)>;

/// The import job itself, writing the output file whole.
[[nodiscard]] importer::JobReport runWorker(const importer::JobFiles& paths,
                                            const importer::JobProgress& progress);
/// The import job as a check: everything but writing; the report holds the changes.
[[nodiscard]] importer::JobReport checkWorker(const importer::JobFiles& paths,
                                              const importer::JobProgress& progress);

/// What one run of the job left behind for the window.
struct JobOutcome {
    /// The report of a successful run; nothing after a failure.
    std::optional<importer::JobReport> report;
    /// The error message of a failed run.
    std::string error;
    /// The list or file a failure concerns, when the job could tell.
    importer::JobFile errorFile = importer::JobFile::None;
    /// What kind of mistake the failure is, when the job could tell.
    importer::FailureFacts facts;
};

/// Runs job once on the calling thread. Never throws: a failure ends up in the outcome.
[[nodiscard]] JobOutcome runJob(const Job& job, const importer::JobFiles& paths,
                                const importer::JobProgress& progress);

/// Runs one job at a time on a thread of its own and reports its progress and its end on the
/// thread that owns the runner.
class JobRunner : public QObject {
    Q_OBJECT

public:
    explicit JobRunner(QObject* parent = nullptr);
    /// Waits for a job that is still running: the job writes the output file in one piece, and
    /// cutting it off could leave that file half replaced.
    ~JobRunner() override;
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    /// True from start() until finished() has been emitted.
    [[nodiscard]] bool isRunning() const noexcept { return thread_ != nullptr; }

    /// Starts job on paths on a new thread; returns false and does nothing while a job runs.
    bool start(Job job, importer::JobFiles paths);

signals:
    /// A step has started or moved on: done of total, total 0 when the step cannot tell.
    /// Emitted when the step changes or its share done moves by a thousandth, not for every row.
    void progressed(zarnik::importer::JobStep step, quint64 done, quint64 total);
    /// Emitted once the job has ended, successfully or not.
    void finished(const zarnik::gui::JobOutcome& outcome);

private:
    void collect();

    QThread* thread_ = nullptr;
    /// Written by the job's thread before it ends, read after its end is reported.
    JobOutcome outcome_;
};

}  // namespace zarnik::gui
